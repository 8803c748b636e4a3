/*
 * Works out what the speed-test screen shows from plain values: the progress bar, the three phase
 * chips, the texts and the ranking. The functions keep no state and do not depend on one another,
 * so they can be called in any order.
 */
#include "speedtest/speed_test_screen_rules.h"

#include "l10n/app_localizations.h"

#include <algorithm>

double SpeedTestScreenRules::_globalProgress(SpeedTestPhase phase, double fraction, int position,
                                             int length)
{
    fraction = std::clamp(fraction, 0.0, 1.0);
    double share = 0;
    switch (phase) {
    case SpeedTestPhase::latency:
        // Each transfer phase begins at the share where the phase before it ends (0.2, then 0.6),
        // so the bar does not jump back between phases.
        share = 0.2 * fraction;
        break;
    case SpeedTestPhase::download:
        share = 0.2 + 0.4 * fraction;
        break;
    case SpeedTestPhase::upload:
        share = 0.6 + 0.4 * fraction;
        break;
    case SpeedTestPhase::done:
        share = 1;
        break;
    case SpeedTestPhase::idle:
    case SpeedTestPhase::error:
        share = 0;
        break;
    }
    // This also covers a length of 0, which must not reach the division below.
    if (length <= 1)
        return share;
    // Position 0, before the first test has begun, counts as no finished tests and not as -1.
    return (std::clamp(position - 1, 0, length) + share) / double(length);
}

std::array<SpeedTestScreenRules::Chip, 3> SpeedTestScreenRules::chips(bool running,
                                                                      SpeedTestPhase phase)
{
    std::array<Chip, 3> out{Chip::idle, Chip::idle, Chip::idle};
    if (!running)
        return out;
    if (phase == SpeedTestPhase::done)
        return {Chip::done, Chip::done, Chip::done};
    int current = -1;
    if (phase == SpeedTestPhase::latency)
        current = 0;
    else if (phase == SpeedTestPhase::download)
        current = 1;
    else if (phase == SpeedTestPhase::upload)
        current = 2;
    // For upload, `current` is 2: chips 0 and 1 become done and chip 2 active. Idle and error
    // leave it at -1, so all three stay idle.
    for (int i = 0; i < current; ++i)
        out[std::size_t(i)] = Chip::done;
    if (current >= 0)
        out[std::size_t(current)] = Chip::active;
    return out;
}

QString SpeedTestScreenRules::_summaryLine(const SpeedTestResult &result,
                                           const AppLocalizations &texts)
{
    const SpeedTestSample &s = result.sample;
    if (s.error)
        return *s.error;
    const QString unit = u' ' + texts.speedTestUnit();
    const QString gap = QStringLiteral("   ");
    return texts.speedTestDownload() + QStringLiteral(": ") +
           QString::number(s.downloadMbps, 'f', 1) + unit + u'\n' + texts.speedTestUpload() +
           QStringLiteral(": ") + QString::number(s.uploadMbps, 'f', 1) + unit + gap +
           texts.speedTestLatency() + QStringLiteral(": ") + QString::number(s.latencyMs, 'f', 0) +
           texts.speedTestMs() + gap + texts.speedTestJitter() + QStringLiteral(": ") +
           QString::number(s.jitterMs, 'f', 1) + texts.speedTestMs();
}

QString SpeedTestScreenRules::_formatTimestamp(const QDateTime &stamp)
{
    const QDateTime local = stamp.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    // Month, day, hour and minute are padded to two digits, so 7 becomes "07".
    return QString::number(d.year()) + u'-' +
           QStringLiteral("%1").arg(d.month(), 2, 10, QLatin1Char('0')) + u'-' +
           QStringLiteral("%1").arg(d.day(), 2, 10, QLatin1Char('0')) + u' ' +
           QStringLiteral("%1").arg(t.hour(), 2, 10, QLatin1Char('0')) + u':' +
           QStringLiteral("%1").arg(t.minute(), 2, 10, QLatin1Char('0'));
}

QString SpeedTestScreenRules::rate(std::optional<double> mbps, const AppLocalizations &texts)
{
    if (!mbps)
        return QStringLiteral("— ") + texts.speedTestUnit();
    return QString::number(*mbps, 'f', 1) + u' ' + texts.speedTestUnit();
}

// Sorts its own copy, so the caller's list keeps its order. The sort is stable: results with equal
// download rates stay in the order they were measured.
QList<SpeedTestResult> SpeedTestScreenRules::leaderboard(QList<SpeedTestResult> results)
{
    std::stable_sort(results.begin(), results.end(),
                     [](const SpeedTestResult &a, const SpeedTestResult &b) {
                         return a.sample.downloadMbps > b.sample.downloadMbps;
                     });
    return results;
}
