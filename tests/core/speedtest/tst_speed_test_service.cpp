/*
 * Runs whole speed tests on loopback, either through the stub core's SOCKS5 listener or against a
 * scripted fake endpoint, with all long durations scaled down. An Observer starts a run and
 * records its progress events, results and close, while PhaseTicks logs each reading of the
 * service's clock under the phase then shown. Reported rates are compared with bytes counted on
 * the other side over those logged times, so a slow machine does not falsify them. A run passes
 * through latency, download, upload and done, or ends in error. The remaining tests cover failures
 * in setting up a connection, time limits, and runs that are stopped or dropped.
 */
#include "speedtest/speed_test_service.h"

#include "native/tavrin_bridge.h"

#include "support/await_task.h"
#include "support/fake_speed_endpoint.h"
#include "support/manual_clock.h"
#include "support/memory_preference_store.h"
#include "support/stub_core.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <functional>
#include <optional>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;
using Fake = FakeSpeedEndpoint;

namespace {

// One header second of the endpoints, and every client duration scaled to it. The stand-in
// core's runs are longer, so that the rates can be checked against its byte counts; with a
// dozen whole tests the executable takes about 7 s.
constexpr int kSecondMs = 40;
// Used with the scripted endpoint, whose tests run at half the length of those against the stub
// core.
constexpr int kFakeSecondMs = 20;

// Shrinks the transfer durations to the given length of a second. At 40 ms the 8000 ms transfer
// becomes 320 ms and the 250 ms report interval 10 ms; at 20 ms they become 160 ms and 5 ms. The
// product is divided as integers, so a much smaller second would round short intervals down to
// zero.
SpeedTestTimings scaledTimings(int secondMs = kSecondMs)
{
    SpeedTestTimings t;
    const auto scaled = [secondMs](int ms) {
        return std::chrono::milliseconds(ms * secondMs / 1000);
    };
    // The connection and echo limits do not follow the scale. The 300 ms greeting limit appears
    // word for word in an error text that socksSetUpFailures expects.
    t.directConnectLimit = 1000ms;
    t.socksConnectLimit = 1000ms;
    t.socksGreetingLimit = 300ms;
    t.socksReplyLimit = 300ms;
    t.echoLimit = 300ms;
    t.echoPause = 3ms;
    t.reportInterval = scaled(250);
    t.transferLength = scaled(8000);
    t.downloadDeadline = scaled(12000);
    t.downloadLimit = scaled(14000);
    t.uploadLength = scaled(8000);
    t.uploadCountLimit = scaled(3000);
    return t;
}

// One progress signal with the moment it arrived. The counters are filled in only when the
// observer was asked for them and the event marks a phase boundary.
struct Event
{
    SpeedTestProgress progress;
    qint64 atMs = 0;
    std::optional<TunnelStats> stats; // the core's counters at phase starts and at the end
};

// Everything one test run showed, in order.
struct Observed
{
    QList<Event> events;
    QList<SpeedTestResult> results;
    // Stays -1 until the first result arrives, then holds how many events had been seen by that
    // time. It shows whether the result came before or after the closing event.
    int eventsBeforeResult = -1;
    bool closed = false;

    // Joins neighbouring events of the same phase into one entry. A phase that came back later
    // would be listed again, so a wrong order shows up.
    QList<SpeedTestPhase> phases() const
    {
        QList<SpeedTestPhase> out;
        for (const Event &e : events) {
            if (out.isEmpty() || out.last() != e.progress.phase)
                out.append(e.progress.phase);
        }
        return out;
    }
    // When the phase's first event came, in ms since the start.
    qint64 startOf(SpeedTestPhase phase) const
    {
        for (const Event &e : events) {
            if (e.progress.phase == phase)
                return e.atMs;
        }
        return -1;
    }
    // The pointer leads into the event list, so it is good only while that list is neither changed
    // nor destroyed. It is null when the phase was never shown.
    const Event *firstOf(SpeedTestPhase phase) const
    {
        for (const Event &e : events) {
            if (e.progress.phase == phase)
                return &e;
        }
        return nullptr;
    }
    // Leaves out the phase's first event, which announces the phase and measures nothing. What
    // remains are the periodic reports.
    QList<Event> reports(SpeedTestPhase phase) const
    {
        QList<Event> out;
        bool first = true;
        for (const Event &e : events) {
            if (e.progress.phase != phase)
                continue;
            if (!first)
                out.append(e);
            first = false;
        }
        return out;
    }
    // Without a result this gives a default sample, which has no error. A missing error therefore
    // says something only along with a check that the run closed or has figures.
    SpeedTestSample sample() const { return results.value(0).sample; }
};

// Starts a run and observes it until it closes.
class Observer
{
public:
    Observer(SpeedTestService &service, const QString &listen, bool readStats = false)
    {
        // Started before the run, so that the times of all events count from the same origin.
        m_clock.start();
        // The signals are connected only after run() has returned. The tests still expect the
        // latency phase first, so the run must not emit its first event from within run().
        m_run = service.run(QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1:9"), listen,
                            [this](const SpeedTestResult &r) {
                                // Only the first result sets the mark; a second one would show in
                                // the size of the results list.
                                if (seen.eventsBeforeResult < 0)
                                    seen.eventsBeforeResult = int(seen.events.size());
                                seen.results.append(r);
                            });
        SpeedTestRun *run = m_run.get();
        // The run is also the context object, so the connection ends with it.
        QObject::connect(run, &SpeedTestRun::progress, run, [this, readStats](const auto &p) {
            Event e{p, m_clock.elapsed(), std::nullopt};
            // A phase start, like the final event, carries neither a rate nor a fraction. The
            // counters are read inside the signal handler, before the service goes on, and so
            // belong to the boundary itself.
            const bool boundary = p.mbps == 0 && p.fraction == 0;
            if (readStats && boundary)
                e.stats = TavrinBridge::getStats();
            seen.events.append(e);
        });
        QObject::connect(run, &SpeedTestRun::closed, run, [this] { seen.closed = true; });
    }

    // Waits by running the event loop in steps of 5 ms; the run lives on that loop and would stand
    // still if this only slept. Returns false when the time is up before the run closed.
    bool wait(int ms = 10000)
    {
        QElapsedTimer waited;
        waited.start();
        while (!seen.closed && waited.elapsed() < ms)
            QTest::qWait(5);
        return seen.closed;
    }

    // Declared before m_run and therefore destroyed after it, so the run's callbacks never find
    // this gone.
    Observed seen;

private:
    QElapsedTimer m_clock;
    std::unique_ptr<SpeedTestRun> m_run;
};

// The service's own timing of each phase: every reading of its clock, by the phase then shown.
struct PhaseTicks
{
    // Points at the run being watched, and is null between runs. Readings taken while it is null,
    // or before the first event, are booked as latency.
    const Observed *seen = nullptr;
    QList<std::pair<SpeedTestPhase, qint64>> readings;

    // The returned function refers to this object, which must therefore live as long as the
    // service may read its clock.
    std::function<qint64()> clock()
    {
        return [this] {
            // The same value is logged and handed to the service, so the tests calculate with
            // exactly the times the service used.
            const qint64 now = SpeedTestService::wallMicros();
            const SpeedTestPhase phase = seen && !seen->events.isEmpty()
                                             ? seen->events.last().progress.phase
                                             : SpeedTestPhase::latency;
            readings.append({phase, now});
            return now;
        };
    }
    // From the first reading of the phase to its last, in seconds.
    double seconds(SpeedTestPhase phase) const
    {
        // Readings at 1,000,000 and 1,320,000 µs give 0.32 s. A single reading gives 0, and so
        // does a phase without any.
        std::optional<qint64> first;
        qint64 last = 0;
        for (const auto &[shown, at] : readings) {
            if (shown != phase)
                continue;
            if (!first)
                first = at;
            last = at;
        }
        return first ? double(last - *first) / 1e6 : 0;
    }
    // The longest the service went without reading its clock during the phase, in ms.
    double longestGapMs(SpeedTestPhase phase) const
    {
        // Compares neighbouring readings of the same phase only; the step from one phase into the
        // next is not counted.
        std::optional<qint64> previous;
        qint64 longest = 0;
        for (const auto &[shown, at] : readings) {
            if (shown != phase)
                continue;
            if (previous)
                longest = std::max(longest, at - *previous);
            previous = at;
        }
        return double(longest) / 1000;
    }
};

// The deviation as a share of the expected value: 9.5 against 10 gives 0.05. An expected zero is
// handled apart to avoid dividing by it: a measured zero then fits fully, and anything else counts
// as fully off.
double relativeGap(double measured, double expected)
{
    return expected == 0 ? (measured == 0 ? 0 : 1) : std::abs(measured - expected) / expected;
}

// Maps the endpoint's logical ports to its real listeners: 1 is download, 2 upload and 3 latency.
// The tests on header ports rely on the same numbers.
SpeedTestTarget directTarget(const Fake &endpoint)
{
    SpeedTestTarget target;
    target.host = QStringLiteral("127.0.0.1");
    target.downloadPort = endpoint.directPort(1);
    target.uploadPort = endpoint.directPort(2);
    target.latencyPort = endpoint.directPort(3);
    return target;
}

// A scripted endpoint and a service aimed at it, through its SOCKS5 listener or directly.
struct FakeRig
{
    FakeRig(Fake::Script script, SpeedTestTimings timings, bool direct = false)
        : endpoint(script)
        , service(prefs, clock, timings, direct ? directTarget(endpoint) : SpeedTestTarget{})
        , direct(direct)
    {
        // Has to be set before a run starts, or the log would miss its first readings.
        service._setMicroClock(ticks.clock());
    }

    // Runs one test to its end (`closed` stays false when it did not end in time).
    Observed run()
    {
        // Drops the readings of an earlier run, whose phases would otherwise stretch the measured
        // times.
        ticks.readings.clear();
        Observer observer(service, direct ? QString() : endpoint.socksAddress());
        ticks.seen = &observer.seen;
        observer.wait();
        // The observer dies at the end of this function, but a run that outlasted the wait may go
        // on in the service and read the clock. Clearing the pointer keeps those readings away
        // from a destroyed object.
        ticks.seen = nullptr;
        return observer.seen;
    }

    // The order of these members matters. The service is built from the endpoint's ports, holds on
    // to the preferences and clock, and calls into the ticks, so it comes after all of them and is
    // destroyed before them.
    Fake endpoint;
    MemoryPreferenceStore prefs;
    ManualClock clock;
    PhaseTicks ticks; // of the newest run
    SpeedTestService service;
    bool direct;
};

} // namespace

// One stub core serves all tests of the class. Those that use it start with startCoreTunnel(),
// which resets it, and cleanup() stops the tunnel again.
class TestSpeedTestService final : public QObject
{
    Q_OBJECT

    StubCore m_core;

    // Starts a tunnel on the stub core and returns the address its SOCKS listener really has. A
    // failed start is only logged here; fullTestThroughTheCore checks the address before using it.
    QString startCoreTunnel()
    {
        m_core.reset();
        m_core.setMainThread();
        m_core.setSpeedTest(kSecondMs, 16);
        TunnelConfig::Fields f;
        f.server = QStringLiteral("127.0.0.1:9");
        f.userId = QStringLiteral("u");
        // Port 0 lets the system choose a free one, which is why the address has to be asked for
        // after the start.
        f.listen = QStringLiteral("127.0.0.1:0");
        const auto started = awaitTask(TavrinBridge::startTunnel(TunnelConfig(f)));
        if (started)
            qWarning() << "start failed:" << *started;
        return SpeedTestService::resolveSocksListen();
    }

private slots:
    void initTestCase() { QVERIFY2(m_core.isLoaded(), qPrintable(m_core.loadError())); }
    // Runs after every test and data row, including those that never started a tunnel.
    void cleanup() { awaitTask(TavrinBridge::stopTunnel()); }

    // The second byte carries the seconds, held between 1 and 30. So 8 gives 08, while 45 is cut
    // to 30 and gives 1e; the other three bytes are the same in all rows.
    void modeHeader_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QByteArray>("header");
        QTest::newRow("0 clamps to 1") << 0 << QByteArray::fromHex("01010000");
        QTest::newRow("negative clamps to 1") << -5 << QByteArray::fromHex("01010000");
        QTest::newRow("latency") << 3 << QByteArray::fromHex("01030000");
        QTest::newRow("transfer") << 8 << QByteArray::fromHex("01080000");
        QTest::newRow("30 stays") << 30 << QByteArray::fromHex("011e0000");
        QTest::newRow("45 clamps to 30") << 45 << QByteArray::fromHex("011e0000");
    }
    void modeHeader()
    {
        QFETCH(int, seconds);
        QFETCH(QByteArray, header);
        QCOMPARE(SpeedTestService::_modeHeader(seconds), header);
    }

    void latencyFigures_data()
    {
        QTest::addColumn<QList<double>>("echoes");
        QTest::addColumn<double>("latency");
        QTest::addColumn<double>("jitter");
        QTest::newRow("none counted") << QList<double>{} << 0.0 << 0.0;
        QTest::newRow("one counted") << QList<double>{7} << 7.0 << 0.0;
        // The steps between neighbouring echoes are 2 and 1, their mean is 1.5, and each lies 0.5
        // from it: jitter is how unevenly the echoes change, not how large the changes are.
        QTest::newRow("10 12 11") << QList<double>{10, 12, 11} << 11.0 << 0.5;
        QTest::newRow("steady") << QList<double>{4, 4, 4, 4} << 4.0 << 0.0;
        // All steps have the size 2, so there is no jitter although the echoes differ. The
        // direction of a step must not count, or 2, -2, 2 would show a spread.
        QTest::newRow("alternating") << QList<double>{1, 3, 1, 3} << 2.0 << 0.0;
        QTest::newRow("two") << QList<double>{1, 5} << 3.0 << 0.0;
    }
    void latencyFigures()
    {
        QFETCH(QList<double>, echoes);
        QFETCH(double, latency);
        QFETCH(double, jitter);
        const auto figures = SpeedTestService::_latencyFigures(echoes);
        QCOMPARE(figures.latencyMs, latency);
        QCOMPARE(figures.jitterMs, jitter);
    }

    // The whole protocol against the stand-in core's endpoint behind its real SOCKS5 listener;
    // the figures are checked against the bytes the core counted.
    void fullTestThroughTheCore()
    {
        const QString listen = startCoreTunnel();
        QVERIFY2(listen.startsWith(u"127.0.0.1:"), qPrintable(listen));
        MemoryPreferenceStore prefs;
        ManualClock clock;
        // Every byte the core moved is read, however slowly a busy machine reads it: no deadline
        // cuts the download short. The rates are checked over the windows the service itself
        // timed, so that late wake-ups do not count against them either.
        SpeedTestTimings timings = scaledTimings();
        // Both limits are raised together, since either of them could end the download before all
        // bytes had been read.
        timings.downloadDeadline = timings.downloadLimit = 10s;
        SpeedTestService service(prefs, clock, timings);
        PhaseTicks ticks;
        service._setMicroClock(ticks.clock());
        Observer run(service, listen, true);
        // Set after the observer exists, as it points into it. Readings before this count as
        // latency, which is the phase a run begins with.
        ticks.seen = &run.seen;
        QVERIFY(run.wait());
        const Observed &seen = run.seen;

        QCOMPARE(seen.phases(),
                 (QList<SpeedTestPhase>{SpeedTestPhase::latency, SpeedTestPhase::download,
                                        SpeedTestPhase::upload, SpeedTestPhase::done}));
        QCOMPARE(seen.results.size(), 1);
        // The result is handed over before the done event, so whoever reacts to done already has
        // it.
        QCOMPARE(seen.eventsBeforeResult, int(seen.events.size()) - 1); // before the last event
        const SpeedTestSample s = seen.sample();
        QVERIFY2(!s.error, qPrintable(s.error.value_or(QString())));

        const Event *latency = seen.firstOf(SpeedTestPhase::latency);
        const Event *download = seen.firstOf(SpeedTestPhase::download);
        const Event *upload = seen.firstOf(SpeedTestPhase::upload);
        const Event *done = seen.firstOf(SpeedTestPhase::done);
        QVERIFY(latency->stats && download->stats && upload->stats && done->stats);

        // Thirteen 8-byte exchanges after the 4-byte header.
        QCOMPARE(download->stats->bytesUp - latency->stats->bytesUp, qint64(4 + 13 * 8));
        // Each echo comes back at its full 8 bytes and the endpoint sends no header of its own:
        // 104 bytes down against 108 up.
        QCOMPARE(download->stats->bytesDown - latency->stats->bytesDown, qint64(13 * 8));
        QVERIFY(s.latencyMs > 0 && s.latencyMs < 100);
        QVERIFY(s.jitterMs >= 0 && s.jitterMs < 100);

        const double downSeconds = ticks.seconds(SpeedTestPhase::download);
        // The service's own window must lie within the time between the two phase events. The
        // extra millisecond allows for those event times being cut to whole milliseconds.
        QVERIFY(downSeconds > 0 && downSeconds * 1000 <= double(upload->atMs - download->atMs + 1));
        // Bytes times 8 are bits, divided by a million and by the seconds: 400,000 bytes in 0.32 s
        // are 10 Mbit/s.
        const double downMoved =
            double(upload->stats->bytesDown - download->stats->bytesDown) * 8 / 1e6 / downSeconds;
        QVERIFY2(relativeGap(s.downloadMbps, downMoved) <= 0.10,
                 qPrintable(QStringLiteral("%1 vs %2").arg(s.downloadMbps).arg(downMoved)));
        QVERIFY(s.downloadPeakMbps >= s.downloadMbps * 0.5);

        // The rate is the count the stand-in took in during the window its header announced,
        // over the time the service spent sending, which lasts at least the upload length.
        const double upSeconds = ticks.seconds(SpeedTestPhase::upload);
        QVERIFY2(upSeconds * 1000 >= double(timings.uploadLength.count()),
                 qPrintable(QString::number(upSeconds)));
        // The four header bytes are taken off, because the core counts them but they are no part
        // of the measured upload.
        const double upMoved =
            double(done->stats->bytesUp - upload->stats->bytesUp - 4) * 8 / 1e6 / upSeconds;
        QVERIFY2(relativeGap(s.uploadMbps, upMoved) <= 0.10,
                 qPrintable(QStringLiteral("%1 vs %2").arg(s.uploadMbps).arg(upMoved)));
        QVERIFY(s.uploadPeakMbps > 0);

        // Reports at most once per interval, fractions against the announced length. Between
        // two reports the service wakes at least once per interval; a busy machine that wakes it
        // late (the longest gap between its clock readings, three of which may come between two
        // of the meter's) only stretches that.
        for (SpeedTestPhase phase : {SpeedTestPhase::download, SpeedTestPhase::upload}) {
            const QList<Event> reports = seen.reports(phase);
            const auto interval = timings.reportInterval.count();
            const auto length = timings.transferLength.count();
            const double windowMs = ticks.seconds(phase) * 1000;
            // The longest silence allowed between two reports: one interval, three of the longest
            // observed gaps, and 2 ms for rounding. With a 10 ms interval and a longest gap of 6
            // ms that is 30 ms.
            const double silenceMs = double(interval) + 3 * ticks.longestGapMs(phase) + 2;
            QVERIFY(!reports.isEmpty());
            // A window of 320 ms with a 10 ms interval allows 33 reports; the added one covers a
            // report at the very edge.
            QVERIFY2(reports.size() <= windowMs / double(interval) + 1,
                     qPrintable(QString::number(reports.size())));
            double fraction = 0;
            for (qsizetype i = 0; i < reports.size(); ++i) {
                // Progress may stand still but never go back, and it stops at 1 even when the
                // phase outlasts the announced length.
                QVERIFY(reports[i].progress.fraction >= fraction);
                QVERIFY(reports[i].progress.fraction <= 1.0);
                fraction = reports[i].progress.fraction;
                if (i > 0) {
                    const qint64 gap = reports[i].atMs - reports[i - 1].atMs;
                    // Both times are cut to whole milliseconds, so a full interval can look
                    // slightly shorter.
                    QVERIFY(gap >= interval - 2);
                    QVERIFY2(double(gap) <= silenceMs,
                             qPrintable(QStringLiteral("%1 > %2").arg(gap).arg(silenceMs)));
                }
            }
            // How far the last report must have come. With a length of 320, a window of 330 and an
            // allowed silence of 30, that is min(320, 300) - 1 = 299 ms, so its fraction must be
            // at least about 0.93.
            const double reached = std::min(double(length), windowMs - silenceMs) - 1;
            QVERIFY2(fraction * double(length) >= reached,
                     qPrintable(QStringLiteral("%1 of %2").arg(fraction).arg(reached)));
        }

        const auto history = service.loadHistory();
        QCOMPARE(history.size(), 1);
        QCOMPARE(history.first().sample, s);
        // The history keeps the label and address given to run(), not the SOCKS address the test
        // went through.
        QCOMPARE(history.first().serverLabel, QStringLiteral("127.0.0.1"));
        QCOMPARE(history.first().serverAddress, QStringLiteral("127.0.0.1:9"));
    }

    void aSecondTestWhileOneRunsRunsToo()
    {
        const QString listen = startCoreTunnel();
        MemoryPreferenceStore prefs;
        ManualClock clock;
        SpeedTestService service(prefs, clock, scaledTimings());
        Observer first(service, listen);
        // Long enough for the first run to get going, yet far shorter than its 320 ms transfers,
        // so the two overlap.
        QTest::qWait(10);
        Observer second(service, listen);
        QVERIFY(first.wait());
        QVERIFY(second.wait());
        for (const Observer *o : {&first, &second}) {
            QCOMPARE(o->seen.phases().last(), SpeedTestPhase::done);
            QVERIFY(!o->seen.sample().error);
            QVERIFY(o->seen.sample().downloadMbps > 0 && o->seen.sample().uploadMbps > 0);
        }
        // Both runs save into the same history, and neither overwrites the other's entry.
        QCOMPARE(service.loadHistory().size(), 2);
    }

    void socksSetUpFailures_data()
    {
        QTest::addColumn<int>("greeting");
        QTest::addColumn<int>("reply");
        QTest::addColumn<QString>("error");
        QTest::newRow("no-auth refused")
            << int(Fake::Greeting::refuse) << int(Fake::ConnectReply::succeed)
            << "Exception: SOCKS5 no-auth not accepted";
        QTest::newRow("connect refused")
            << int(Fake::Greeting::accept) << int(Fake::ConnectReply::refuse)
            << "Exception: SOCKS5 CONNECT failed (rep=5)";
        // A connection closed before any reply is reported as rep=-1, which no real reply byte can
        // be; rep=5 above is the code the endpoint sent.
        QTest::newRow("closed before the reply")
            << int(Fake::Greeting::accept) << int(Fake::ConnectReply::closeFirst)
            << "Exception: SOCKS5 CONNECT failed (rep=-1)";
        QTest::newRow("no answer to the greeting")
            << int(Fake::Greeting::silent) << int(Fake::ConnectReply::succeed)
            << "read timed out after 300 ms";
    }
    void socksSetUpFailures()
    {
        QFETCH(int, greeting);
        QFETCH(int, reply);
        QFETCH(QString, error);
        Fake::Script script;
        script.greeting = Fake::Greeting(greeting);
        script.reply = Fake::ConnectReply(reply);
        FakeRig rig(script, scaledTimings(kFakeSecondMs));
        const Observed seen = rig.run();
        QVERIFY(seen.closed);
        QCOMPARE(seen.phases(),
                 (QList<SpeedTestPhase>{SpeedTestPhase::latency, SpeedTestPhase::error}));
        QCOMPARE(seen.results.size(), 1);
        // The whole sample is compared, so a failure must also leave all figures at their
        // defaults.
        QCOMPARE(seen.sample(), SpeedTestSample::failure(error));
        // Only the start of the latency phase was shown before the result; the error event follows
        // it, as done does in a successful run.
        QCOMPARE(seen.eventsBeforeResult, 1);
        QVERIFY(rig.endpoint.headers().isEmpty());
        // A CONNECT is sent only after the greeting was accepted. The request ends in 0003, the
        // latency port, because that phase is the first to connect.
        if (script.greeting == Fake::Greeting::accept)
            QCOMPARE(rig.endpoint.connectRequests(),
                     QList<QByteArray>{QByteArray::fromHex("05010001c61200010003")});
        // A failed run reaches the caller but leaves no trace in the history.
        QVERIFY(!rig.prefs.contains(SpeedTestService::historyKey));
    }

    void invalidListenAddresses_data()
    {
        QTest::addColumn<QString>("listen");
        QTest::addColumn<QString>("error");
        QTest::newRow("no port") << "127.0.0.1"
                                 << "Exception: invalid SOCKS listen \"127.0.0.1\"";
        // The address is split as host:port without support for brackets, so this form is rejected
        // before any port is looked at. The two rows below do split, and fail on the port with a
        // different text.
        QTest::newRow("IPv6 form") << "[::1]:1080"
                                   << "Exception: invalid SOCKS listen \"[::1]:1080\"";
        QTest::newRow("port 0") << "127.0.0.1:0"
                                << "Exception: invalid SOCKS port \"127.0.0.1:0\"";
        QTest::newRow("port no number") << "127.0.0.1:socks"
                                        << "Exception: invalid SOCKS port \"127.0.0.1:socks\"";
    }
    void invalidListenAddresses()
    {
        QFETCH(QString, listen);
        QFETCH(QString, error);
        MemoryPreferenceStore prefs;
        ManualClock clock;
        SpeedTestService service(prefs, clock, scaledTimings());
        Observer run(service, listen);
        QVERIFY(run.wait());
        QCOMPARE(run.seen.phases(),
                 (QList<SpeedTestPhase>{SpeedTestPhase::latency, SpeedTestPhase::error}));
        QCOMPARE(run.seen.sample(), SpeedTestSample::failure(error));
        // The result's time comes from the clock passed to the service, not from the system.
        QCOMPARE(run.seen.results.first().timestamp, clock.now());
    }

    void aRefusedConnectionFailsAtOnce_data()
    {
        QTest::addColumn<bool>("direct");
        QTest::newRow("direct") << true;
        QTest::newRow("through the SOCKS listener") << false;
    }
    void aRefusedConnectionFailsAtOnce()
    {
        quint16 closed = 0;
        {
            // Listens only to obtain a free port number. The listener is gone at the end of this
            // block, so connecting to that port is refused.
            QTcpServer gone;
            QVERIFY(gone.listen(QHostAddress::LocalHost, 0));
            closed = gone.serverPort();
        }
        QFETCH(bool, direct);
        MemoryPreferenceStore prefs;
        ManualClock clock;
        SpeedTestTimings timings = scaledTimings();
        // Far above the 2500 ms allowed below, so passing shows that the refusal itself ended the
        // run and not the time limit.
        timings.directConnectLimit = 5000ms;
        timings.socksConnectLimit = 5000ms;
        SpeedTestTarget target;
        if (direct) {
            target.host = QStringLiteral("127.0.0.1");
            // Only the latency port is needed: the run fails in its first phase and never gets to
            // the others.
            target.latencyPort = closed;
        }
        SpeedTestService service(prefs, clock, timings, target);
        QElapsedTimer waited;
        waited.start();
        Observer run(service, direct ? QString() : QStringLiteral("127.0.0.1:%1").arg(closed));
        QVERIFY(run.wait());
        QCOMPARE(run.seen.phases(),
                 (QList<SpeedTestPhase>{SpeedTestPhase::latency, SpeedTestPhase::error}));
        const QString error = run.seen.sample().error.value_or(QString());
        QVERIFY2(error.startsWith(QStringLiteral("connect to 127.0.0.1:%1 failed: ").arg(closed)),
                 qPrintable(error));
        QVERIFY2(waited.elapsed() < 2500, qPrintable(QString::number(waited.elapsed())));
    }

    // A listener whose accept queue is full drops the handshake, so the connect runs into its
    // limit without leaving the machine.
    void socksConnectTimeOut()
    {
        // A plain socket is used because nothing may accept from it; QTcpServer would take
        // connections off the queue by itself.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        // A backlog of 0 keeps the accept queue as short as the system permits, so a few
        // connections fill it.
        QCOMPARE(::listen(fd, 0), 0);
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
        const quint16 port = ntohs(address.sin_port);
        // The sockets stay in this list to the end of the test. If they were destroyed early,
        // their places in the queue could not be relied on.
        QList<std::shared_ptr<QTcpSocket>> fillers;
        for (int i = 0; i < 3; ++i) {
            auto filler = std::make_shared<QTcpSocket>();
            filler->connectToHost(QHostAddress::LocalHost, port);
            fillers.append(filler);
        }
        // Lets the event loop start the three connections, so that the queue is full before the
        // service tries its own.
        QTest::qWait(50);

        MemoryPreferenceStore prefs;
        ManualClock clock;
        SpeedTestTimings timings = scaledTimings();
        timings.socksConnectLimit = 150ms;
        SpeedTestService service(prefs, clock, timings);
        QElapsedTimer waited;
        waited.start();
        Observer run(service, QStringLiteral("127.0.0.1:%1").arg(port));
        QVERIFY(run.wait());
        ::close(fd);
        QCOMPARE(run.seen.phases(),
                 (QList<SpeedTestPhase>{SpeedTestPhase::latency, SpeedTestPhase::error}));
        QVERIFY2(run.seen.sample().error->contains(u"timed out after 150 ms"),
                 qPrintable(*run.seen.sample().error));
        // Ten milliseconds below the limit, to allow for timers that fire a little early.
        QVERIFY(waited.elapsed() >= 140);
    }

    void firstEchoIsDroppedAndAnEarlyEndShortensTheSeries()
    {
        {
            Fake::Script script;
            // Slower than the usual 300 ms echo limit, which is therefore raised below; otherwise
            // the first echo would time out.
            script.firstEchoDelayMs = 400;
            SpeedTestTimings timings = scaledTimings(kFakeSecondMs);
            timings.echoLimit = 1000ms;
            FakeRig rig(script, timings);
            const Observed seen = rig.run();
            QVERIFY(seen.closed);
            QVERIFY(!seen.sample().error);
            // Averaged in among thirteen echoes, the 400 ms alone would add about 31 ms, so a
            // value below 20 shows that the first one was left out.
            QVERIFY2(seen.sample().latencyMs < 20,
                     qPrintable(QString::number(seen.sample().latencyMs)));
            QVERIFY(seen.sample().latencyMs > 0);
            QCOMPARE(rig.endpoint.headers(), (QList<QByteArray>{QByteArray::fromHex("01030000"),
                                                                QByteArray::fromHex("01080000"),
                                                                QByteArray::fromHex("01080000")}));
            // Each phase opens its own connection and sends one header, in the order latency,
            // download, upload. The headers above ask for 3, 8 and 8 seconds.
            QCOMPARE(rig.endpoint.headerPorts(), (QList<int>{3, 1, 2}));
        }
        {
            Fake::Script script;
            script.closeAfterFirstEcho = true;
            FakeRig rig(script, scaledTimings(kFakeSecondMs));
            const Observed seen = rig.run();
            QVERIFY(seen.closed);
            const SpeedTestSample s = seen.sample();
            QVERIFY(!s.error);
            // The only echo that arrived is the one that is dropped, so none is counted and both
            // figures are 0. This is no error.
            QCOMPARE(s.latencyMs, 0.0);
            QCOMPARE(s.jitterMs, 0.0);
            QVERIFY(s.downloadMbps > 0 && s.uploadMbps > 0); // the test went on
        }
    }

    // The endpoint's count never comes: the own count stands, and the wait for it is no part of
    // the measured sending time.
    void uploadWithoutTheEndpointsCount()
    {
        Fake::Script script;
        script.sendUploadCount = false;
        SpeedTestTimings timings = scaledTimings(kFakeSecondMs);
        // Three times the 160 ms upload, so that a mistake stands out: with the 480 ms wait
        // counted as sending, the rate would come out at a quarter of the true one, far outside
        // the 10 % allowed below.
        timings.uploadCountLimit = timings.uploadLength * 3;
        FakeRig rig(script, timings);
        const Observed seen = rig.run();
        QVERIFY(seen.closed);
        const SpeedTestSample s = seen.sample();
        QVERIFY(!s.error);
        const double phaseSeconds =
            double(seen.startOf(SpeedTestPhase::done) - seen.startOf(SpeedTestPhase::upload)) /
            1000;
        QVERIFY(phaseSeconds >=
                double((timings.uploadLength + timings.uploadCountLimit).count()) / 1000);
        // The sending the service timed lasts at least the upload length, and not beyond the
        // wait for the count.
        const double sentSeconds = rig.ticks.seconds(SpeedTestPhase::upload);
        // The lower bound is the upload length. The upper one is the whole phase less the wait for
        // the count, with 1 ms for rounding.
        QVERIFY2(sentSeconds * 1000 >= double(timings.uploadLength.count()) &&
                     sentSeconds * 1000 <=
                         phaseSeconds * 1000 - double(timings.uploadCountLimit.count()) + 1,
                 qPrintable(QString::number(sentSeconds)));
        const double moved = double(rig.endpoint.uploadTotal()) * 8 / 1e6 / sentSeconds;
        QVERIFY2(relativeGap(s.uploadMbps, moved) <= 0.10,
                 qPrintable(QStringLiteral("%1 vs %2").arg(s.uploadMbps).arg(moved)));
    }

    void downloadDeadlineAndLimit()
    {
        SpeedTestTimings timings = scaledTimings(kFakeSecondMs);
        // The two limits lie far apart so that the length of the phase tells which one ended it.
        timings.downloadDeadline = 150ms;
        timings.downloadLimit = 600ms;
        {
            Fake::Script script;
            script.download = Fake::Download::endless;
            FakeRig rig(script, timings);
            const Observed seen = rig.run();
            QVERIFY(seen.closed);
            QVERIFY(!seen.sample().error);
            QVERIFY(seen.sample().downloadMbps > 0);
            const qint64 phase =
                seen.startOf(SpeedTestPhase::upload) - seen.startOf(SpeedTestPhase::download);
            // Data kept coming, so the download ended at the deadline, well before the limit.
            QVERIFY2(phase >= 150 && phase < 600, qPrintable(QString::number(phase)));
        }
        {
            Fake::Script script;
            script.download = Fake::Download::silent;
            FakeRig rig(script, timings);
            const Observed seen = rig.run();
            QVERIFY(seen.closed);
            QVERIFY(!seen.sample().error);
            QCOMPARE(seen.sample().downloadMbps, 0.0);
            QCOMPARE(seen.sample().downloadPeakMbps, 0.0);
            const qint64 phase =
                seen.startOf(SpeedTestPhase::upload) - seen.startOf(SpeedTestPhase::download);
            // With no data at all the deadline does not end the phase; only the limit does. The
            // run then goes on to the upload with a download rate of 0.
            QVERIFY2(phase >= 600, qPrintable(QString::number(phase)));
            QVERIFY(seen.reports(SpeedTestPhase::download).isEmpty());
        }
    }

    void withoutAListenerEveryPhaseConnectsDirectly()
    {
        FakeRig rig(Fake::Script{}, scaledTimings(kFakeSecondMs), true);
        const Observed seen = rig.run();
        QVERIFY(seen.closed);
        QVERIFY2(!seen.sample().error, qPrintable(seen.sample().error.value_or(QString())));
        // An empty listen address means that no SOCKS request is made; the phases and their ports
        // stay the same.
        QVERIFY(rig.endpoint.connectRequests().isEmpty());
        QCOMPARE(rig.endpoint.headerPorts(), (QList<int>{3, 1, 2}));
        QVERIFY(seen.sample().downloadMbps > 0 && seen.sample().uploadMbps > 0);
    }

    void aStoppedOrDroppedRunDeliversNothingButSavesItsResult_data()
    {
        QTest::addColumn<bool>("dropped");
        QTest::newRow("stopped") << false; // the screen's Stop
        QTest::newRow("dropped") << true;  // the screen went away
    }
    void aStoppedOrDroppedRunDeliversNothingButSavesItsResult()
    {
        QFETCH(bool, dropped);
        const QString listen = startCoreTunnel();
        MemoryPreferenceStore prefs;
        ManualClock clock;
        SpeedTestService service(prefs, clock, scaledTimings());
        int results = 0;
        auto run = service.run(QStringLiteral("a"), QStringLiteral("a:1"), listen,
                               [&](const SpeedTestResult &) { ++results; });
        QSignalSpy progress(run.get(), &SpeedTestRun::progress);
        QSignalSpy closed(run.get(), &SpeedTestRun::closed);
        // The first progress event shows that the run is under way before it is stopped or
        // dropped.
        QVERIFY(progress.wait(2000));
        if (dropped) {
            run.reset();
        } else {
            run->stop();
            // Forgets the events from before the stop, so that the check at the end sees only
            // later ones.
            progress.clear();
        }
        // The test continues inside the service even when its run object is gone, and the saved
        // entry is the sign that it finished.
        QTRY_COMPARE_WITH_TIMEOUT(service.loadHistory().size(), 1, 10000);
        // Gives a late signal or callback the chance to arrive, so that the checks below do not
        // pass merely by being early.
        QTest::qWait(20);
        QCOMPARE(results, 0);
        if (!dropped) {
            // Checked only for a stopped run, whose object still exists; a destroyed one cannot
            // emit anything.
            QVERIFY(progress.isEmpty());
            QVERIFY(closed.isEmpty());
        }
    }
};

QTEST_GUILESS_MAIN(TestSpeedTestService)
#include "tst_speed_test_service.moc"
