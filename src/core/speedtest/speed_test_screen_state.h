#pragma once

#include "speedtest/speed_test_phase.h"
#include "speedtest/speed_test_result.h"
#include "speedtest/speed_test_run.h"
#include "util/shared_outcome.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class SpeedTestService;
class TunnelProvider;

// How long a series waits for a server it switched to.
struct SpeedTestSeriesTimings
{
    std::chrono::milliseconds connectPoll{250};
    std::chrono::milliseconds connectLimit{20'000};
};

// The speed-test screen's state: one test of the active server or a series over every saved
// one, the progress of the running test, the series' results and the saved history.
//
// A stopped test runs to its end on the wire; its result joins the series it belongs to only
// while no newer series has started, so a result never lands in a series that did not run it.
class SpeedTestScreenState final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SpeedTestScreenState)

public:
    // The service is used, not owned; it must outlive the state.
    SpeedTestScreenState(TunnelProvider &tunnel, SpeedTestService &service,
                         SpeedTestSeriesTimings timings = {}, QObject *parent = nullptr);
    ~SpeedTestScreenState() override;

    bool running() const { return m_running; }
    SpeedTestPhase phase() const { return m_phase; }
    double rate() const { return m_rate; }
    double fraction() const { return m_fraction; }
    const QString &serverLabel() const { return m_serverLabel; }
    int position() const { return m_position; }
    int length() const { return m_length; }
    const QList<SpeedTestResult> &results() const { return m_results; }
    const QList<SpeedTestResult> &history() const { return m_history; }
    bool historyLoading() const { return m_historyLoading; }
    double _globalProgress() const;
    // How many series were begun.
    quint64 seriesStarted() const { return m_series; }

    // Runs the active server, or every saved one; completes when the series has ended.
    QCoro::Task<void> _runTest(bool allServers);
    void _stopTest();
    void _loadHistory();
    void clearHistory();
    // Whether the tunnel is connected / a series over all servers may start.
    bool canStart() const;
    bool canRunAll() const;

signals:
    void changed();
    // A transient message for the user (not connected, no server).
    void message(const QString &text);

private:
    QCoro::Task<bool> _waitForConnect();
    // Starts one test; completes when its stream ends or it was stopped.
    QCoro::Task<void> runOne(QString label, QString address, QString listen);

    TunnelProvider &m_tunnel;
    SpeedTestService &m_service;
    SpeedTestSeriesTimings m_timings;
    bool m_running = false;
    SpeedTestPhase m_phase = SpeedTestPhase::idle;
    double m_rate = 0;
    double m_fraction = 0;
    QString m_serverLabel;
    int m_position = 0;
    int m_length = 0;
    QList<SpeedTestResult> m_results;
    QList<SpeedTestResult> m_history;
    bool m_historyLoading = true;
    quint64 m_series = 0;
    quint64 m_stoppedSeries = 0;
    // The test being watched, and stopped ones still finishing on the wire.
    std::unique_ptr<SpeedTestRun> m_run;
    std::vector<std::unique_ptr<SpeedTestRun>> m_finishing;
    // Settled when the watched test ends or is stopped.
    SharedOutcome<void> m_watch;
    bool m_destroying = false;
};
