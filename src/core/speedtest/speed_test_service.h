#pragma once

#include "speedtest/chunk_reader.h"
#include "speedtest/speed_test_result.h"
#include "speedtest/speed_test_run.h"
#include "speedtest/speed_test_target.h"
#include "speedtest/speed_test_timings.h"
#include "util/clock.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTcpSocket>

#include <functional>
#include <memory>

class PreferenceStore;

// Measures latency and jitter, download and upload through the running tunnel against the
// benchmarking endpoint, and keeps the history of the ten newest error-free results. Everything
// runs on the main event loop with asynchronous sockets; the service keeps no state between
// tests and does not stop two tests from running at once.
class SpeedTestService final
{
    Q_DISABLE_COPY_MOVE(SpeedTestService)

public:
    static inline const QString historyKey = QStringLiteral("speed_test_history_v1");
    static constexpr int historyLimit = 10;
    static constexpr int latencySeconds = 3;
    static constexpr int transferSeconds = 8;
    static constexpr int echoCount = 13;
    static constexpr qsizetype uploadBufferSize = 65'536;
    static constexpr int writesPerFlush = 8;
    // The most one read of the download takes from the connection: an unbounded read would
    // copy megabytes at a time on the caller's thread at loopback rates.
    static constexpr qint64 downloadReadLimit = 256 * 1024;

    using ResultCallback = std::function<void(const SpeedTestResult &)>;
    using ProgressCallback = std::function<void(double mbps, double fraction)>;

    struct Rates
    {
        double meanMbps = 0;
        double peakMbps = 0;
    };
    struct LatencyFigures
    {
        double latencyMs = 0;
        double jitterMs = 0;
    };
    // One open test connection; both objects go with deleteLater, so a phase may end from
    // inside one of the socket's own signals.
    struct Connection
    {
        struct Later
        {
            void operator()(QObject *object) const;
        };
        std::unique_ptr<QTcpSocket, Later> socket;
        std::unique_ptr<ChunkReader, Later> reader;
    };
    // What a running test needs; copied into it, so the service may go while a test runs.
    struct Setup
    {
        PreferenceStore *preferences = nullptr;
        const Clock *clock = nullptr;
        SpeedTestTimings timings;
        SpeedTestTarget target;
        // What the phases are timed on, in microseconds.
        std::function<qint64()> micros;
    };

    explicit SpeedTestService(PreferenceStore &preferences, const Clock &clock = Clock::system(),
                              SpeedTestTimings timings = {}, SpeedTestTarget target = {});

    // Microseconds of the wall clock since the Unix epoch: what the phases are timed on unless a
    // test looks at the timing through a clock of its own.
    static qint64 wallMicros();
    void _setMicroClock(std::function<qint64()> micros) { m_setup.micros = std::move(micros); }

    // The core's local SOCKS5 listener, "" when it has none (a test then connects directly).
    static QString resolveSocksListen();

    // Starts a test on the next turn of the event loop. `onResult` receives the one result,
    // error or not, before the last event; the run closes when the test has ended. Stopping or
    // dropping the run stops its reports and its result; an error-free result is still saved.
    std::unique_ptr<SpeedTestRun> run(QString serverLabel, QString serverAddress,
                                      QString socksListen, ResultCallback onResult);

    QList<SpeedTestResult> loadHistory() const;
    void clearHistory();
    void _persistResult(const SpeedTestResult &result);

    // 01, the seconds clamped to 1..30, 00, 00.
    static QByteArray _modeHeader(int seconds);
    // Mean of the counted echo times; jitter is the population standard deviation of the
    // differences between successive ones.
    static LatencyFigures _latencyFigures(const QList<double> &echoMs);

    static QCoro::Task<Connection> _openTunnelSocket(Setup setup, QString listen, quint16 port);
    static QCoro::Task<Connection> _openViaSocks5(Setup setup, QString listen, quint16 port);
    static QCoro::Task<LatencyFigures> _runPing(Setup setup, QString listen);
    static QCoro::Task<Rates> _runDownload(Setup setup, QString listen, ProgressCallback progress);
    static QCoro::Task<Rates> _runUpload(Setup setup, QString listen, ProgressCallback progress);

private:
    static QCoro::Task<void> runTest(Setup setup, QPointer<SpeedTestRun> run, QString label,
                                     QString address, QString listen, ResultCallback onResult);
    static QList<SpeedTestResult> readHistory(const PreferenceStore &preferences,
                                              const QDateTime &readAt);
    static void persistInto(PreferenceStore &preferences, const Clock &clock,
                            const SpeedTestResult &result);

    Setup m_setup;
};
