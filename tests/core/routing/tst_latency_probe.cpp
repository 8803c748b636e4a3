/*
 * Runs LatencyProbe::run with testers the test controls and checks what lands in the LatencyStore.
 * HeldTester parks each call until the test answers it, which makes the number of parallel tests
 * visible at every step; the other testers answer at once, throw or stay silent past the limit.
 * Answering a parked call resumes the probe's worker inside that same call, so the counters can be
 * checked straight afterwards without turning the event loop.
 */
#include "routing/latency_probe.h"
#include "routing/latency_store.h"
#include "util/shared_outcome.h"

#include "support/await_task.h"
#include "support/manual_clock.h"
#include "support/memory_preference_store.h"

#include <QTest>

#include <deque>
#include <memory>

using namespace std::chrono_literals;

namespace {
// A tester that holds every call until the test answers it, counting how many run at once.
struct HeldTester
{
    struct Call
    {
        QString host;
        QString sni;
        QString fingerprint;
        SharedOutcome<ConnectionTestResult> answer;
    };
    // A deque, because answering a call can resume a worker that appends the next one while
    // answerNext still holds a reference to an element; push_back leaves such references valid.
    std::deque<Call> calls;
    int running = 0;
    int peak = 0;

    LatencyProbe::Tester tester()
    {
        // The tester keeps a pointer to this object, so the HeldTester must outlive the probe that
        // uses it.
        return [this](QString host, QString sni, QString fingerprint) {
            return run(std::move(host), std::move(sni), std::move(fingerprint));
        };
    }
    QCoro::Task<ConnectionTestResult> run(QString host, QString sni, QString fingerprint)
    {
        // The copy put into calls and this local one share a single outcome, so setting the value
        // on the stored copy wakes the await below.
        SharedOutcome<ConnectionTestResult> answer;
        calls.push_back({host, sni, fingerprint, answer});
        // The count is raised before the comparison, so the peak includes this call.
        peak = std::max(peak, ++running);
        const ConnectionTestResult result = co_await answer;
        --running;
        co_return result;
    }
    // Answers the oldest unanswered call.
    bool answerNext(ConnectionTestResult result)
    {
        for (Call &call : calls) {
            if (!call.answer.isSettled()) {
                call.answer.setValue(result);
                return true;
            }
        }
        return false;
    }
};

LocationServer server(int i, const QString &sni = QStringLiteral("cover.test"))
{
    LocationServer s;
    s.id = QStringLiteral("n") + QString::number(i);
    s.host = QStringLiteral("127.0.0.1:") + QString::number(1000 + i);
    s.coverSni = sni;
    return s;
}
} // namespace

class TestLatencyProbe final : public QObject
{
    Q_OBJECT

private slots:
    // Twenty servers, answered one at a time: never more than six tests at once, and every
    // answer recorded as it arrives.
    void runsAtMostSixAtOnceAndRecordsEach()
    {
        ManualClock clock(QDateTime::currentDateTimeUtc());
        LatencyStore store(clock);
        HeldTester held;
        QList<LocationServer> servers;
        for (int i = 0; i < 20; ++i)
            servers.append(server(i));
        int measured = 0;
        bool finished = false;
        // The wrapper shows when the run has ended. The lambda is a named local because its
        // coroutine goes on using the captures after the first suspension; a temporary would leave
        // them dangling.
        auto probe = [&]() -> QCoro::Task<void> {
            QCoro::Task<void> running =
                LatencyProbe::run(servers, store, held.tester(), {}, [&measured] {
                    ++measured;
                    return true;
                });
            co_await std::move(running);
            finished = true;
        };
        QCoro::Task<void> task = probe();
        // The task starts running when it is created, so the first six tests are already parked
        // here.
        QCOMPARE(held.running, 6);
        for (int i = 0; i < 20; ++i) {
            // Calls are answered oldest first and start in list order, so server i gets 10 + i:
            // the last one, n19, records 29.
            QVERIFY(held.answerNext({10 + i, std::nullopt}));
            QVERIFY(held.running <= 6);
        }
        // The last answer must finish the run within answerNext, since nothing here turns the
        // event loop.
        QVERIFY(finished);
        QCOMPARE(held.peak, 6);
        QCOMPARE(measured, 20);
        QCOMPARE(int(held.calls.size()), 20);
        // server() sets no fingerprint, so chrome is the default the tester receives.
        QCOMPARE(held.calls.front().fingerprint, QStringLiteral("chrome"));
        QCOMPARE(held.calls.front().sni, QStringLiteral("cover.test"));
        for (int i = 0; i < 20; ++i)
            QCOMPARE(store.latencyFor(server(i).id), std::optional<qint64>(10 + i));
    }

    // Each outcome of a test becomes a latency, -1 for every failure.
    void outcomes_data()
    {
        QTest::addColumn<int>("kind"); // 0 answer, 1 error text, 2 throw, 3 no answer in time
        QTest::addColumn<int>("latency");
        QTest::addColumn<qint64>("recorded");
        QTest::newRow("answer") << 0 << 42 << qint64(42);
        // A negative latency counts as a failure even without an error text: -5 is recorded as -1.
        QTest::newRow("negative") << 0 << -5 << qint64(-1);
        // The error text wins over the number beside it, so the 42 is not recorded.
        QTest::newRow("error text") << 1 << 42 << qint64(-1);
        QTest::newRow("failure") << 2 << 0 << qint64(-1);
        QTest::newRow("time-out") << 3 << 0 << qint64(-1);
    }
    void outcomes()
    {
        QFETCH(int, kind);
        QFETCH(int, latency);
        QFETCH(qint64, recorded);
        ManualClock clock(QDateTime::currentDateTimeUtc());
        LatencyStore store(clock);
        // The late answer comes only after the probe has given up on it.
        const SharedOutcome<ConnectionTestResult> late;
        auto tester = [kind, latency, late](QString, QString,
                                            QString) -> QCoro::Task<ConnectionTestResult> {
            // Thrown inside the coroutine, the exception is kept in the task and surfaces where
            // the probe awaits it, not at the call.
            if (kind == 2)
                throw std::runtime_error("core gone");
            if (kind == 3)
                co_return co_await late;
            co_return ConnectionTestResult{
                latency, kind == 1 ? std::optional(QStringLiteral("refused")) : std::nullopt};
        };
        LatencyProbeTimings timings;
        // A short limit keeps the time-out row quick; the 5s below only bounds the wait for the
        // whole probe.
        timings.testLimit = 20ms;
        awaitTask(LatencyProbe::run({server(1)}, store, tester, timings, {}), 5s);
        // latencyFor hides failures; the persisted copy shows what was recorded.
        QCOMPARE(store.latencyFor(server(1).id),
                 recorded < 0 ? std::nullopt : std::optional<qint64>(recorded));
        QVERIFY(store.persistedText().contains(QString::number(recorded)));
        // An answer after the limit changes nothing.
        SharedOutcome<ConnectionTestResult> answering = late;
        // The copy shares its outcome with the one the tester awaits, so for the time-out row this
        // is the late answer of 7 ms. In the other rows nobody waits for it.
        answering.setValue(ConnectionTestResult{7, std::nullopt});
        // Gives anything queued by the late answer its chance to run before the value is checked
        // again.
        QCoreApplication::processEvents();
        QCOMPARE(store.latencyFor(server(1).id),
                 recorded < 0 ? std::nullopt : std::optional<qint64>(recorded));
    }

    // No host: skipped. No name to test with: -1 without a test.
    void untestableServers()
    {
        ManualClock clock(QDateTime::currentDateTimeUtc());
        LatencyStore store(clock);
        HeldTester held;
        LocationServer noHost = server(1);
        noHost.host.clear();
        LocationServer noName = server(2, QString());
        awaitTask(LatencyProbe::run({noHost, noName}, store, held.tester(), {}, {}), 5s);
        QVERIFY(held.calls.empty());
        // The skipped server must leave no entry at all, while the one without a name gets its
        // failure recorded although no test was run for it.
        QVERIFY(!store.persistedText().contains(noHost.id));
        QVERIFY(store.persistedText().contains(noName.id));
    }

    // Measurements within a second share one write; the probe's end writes what is left.
    void theEndOfAProbeWritesEveryMeasurement()
    {
        ManualClock clock(QDateTime::currentDateTimeUtc());
        MemoryPreferenceStore prefs;
        LatencyStore store(clock, &prefs);
        auto tester = [](QString, QString, QString) -> QCoro::Task<ConnectionTestResult> {
            co_return ConnectionTestResult{5, std::nullopt};
        };
        // Nobody moves the clock, so by it all three measurements fall within the same second.
        awaitTask(LatencyProbe::run({server(1), server(2), server(3)}, store, tester, {}, {}), 5s);
        // Read as soon as the probe is done, with no flush by the test: a measurement still held
        // back in the store would be missing here.
        const QString persisted =
            prefs.string(QStringLiteral("node_latency_ms")).value_or(QString());
        for (int i = 1; i <= 3; ++i)
            QVERIFY2(persisted.contains(server(i).id), qPrintable(persisted));
    }

    // A measured callback that answers false stops its worker after that test.
    void stopsWhenTheViewIsGone()
    {
        ManualClock clock(QDateTime::currentDateTimeUtc());
        LatencyStore store(clock);
        HeldTester held;
        QList<LocationServer> servers;
        for (int i = 0; i < 10; ++i)
            servers.append(server(i));
        LatencyProbeTimings timings;
        // Two workers for ten servers, so a worker that went on after its first test would show up
        // as a third call.
        timings.parallel = 2;
        QCoro::Task<void> task =
            LatencyProbe::run(servers, store, held.tester(), timings, [] { return false; });
        QCOMPARE(held.running, 2);
        held.answerNext({5, std::nullopt});
        held.answerNext({6, std::nullopt});
        // Each answer led to a callback returning false, so both workers ended and the other eight
        // servers were never tested.
        QCOMPARE(int(held.calls.size()), 2);
        // The run must still complete, and not wait for the servers left over.
        awaitTask(std::move(task), 1s);
    }
};

QTEST_GUILESS_MAIN(TestLatencyProbe)
#include "tst_latency_probe.moc"
