#pragma once

#include "speedtest/speed_test_phase.h"
#include "speedtest/speed_test_result.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

class AppLocalizations;

// The speed-test screen's rules that need no widgets.
struct SpeedTestScreenRules final
{
    enum class Chip
    {
        idle,
        active,
        done
    };

    // The bar over a whole series: the share of the phase in the test at `position` (1-based)
    // of `length`.
    static double _globalProgress(SpeedTestPhase phase, double fraction, int position, int length);
    // Latency, download, upload.
    static std::array<Chip, 3> chips(bool running, SpeedTestPhase phase);
    // The error text; else download on one line, then upload, latency and jitter.
    static QString _summaryLine(const SpeedTestResult &result, const AppLocalizations &texts);
    // yyyy-MM-dd HH:mm in local time.
    static QString _formatTimestamp(const QDateTime &stamp);
    // "93.4 Mbps", or "— Mbps" without a figure.
    static QString rate(std::optional<double> mbps, const AppLocalizations &texts);
    // The series' results, highest download mean first (a failed test, at 0, ranks last).
    static QList<SpeedTestResult> leaderboard(QList<SpeedTestResult> results);
};
