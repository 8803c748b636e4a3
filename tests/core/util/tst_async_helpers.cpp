/*
 * Tests the coroutine helpers: sharing one running operation, racing a task against a limit,
 * running work on another thread, and logging failures nobody awaits. Two small timer coroutines
 * serve as the operations, one ending with a value and one with an exception, and awaitTask runs
 * the event loop until a task settles. Tasks start as soon as they are created, so several can be
 * under way before the first is awaited. The last two tests work as a pair, one running the other
 * in a child process.
 */
#include "util/async.h"
#include "util/single_flight.h"
#include "util/with_timeout.h"

#include "support/await_task.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

using namespace std::chrono_literals;

namespace {
// The counters are written through pointers, ends only after the delay, so they must outlive the
// coroutine and not just the call.
QCoro::Task<int> delayedValue(int value, std::chrono::milliseconds delay, int *starts = nullptr,
                              int *ends = nullptr)
{
    if (starts)
        ++*starts;
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(delay);
    co_await timer;
    if (ends)
        ++*ends;
    co_return value;
}

QCoro::Task<int> failingAfter(std::chrono::milliseconds delay)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(delay);
    co_await timer;
    // Thrown after a suspension, so the exception is stored in the task and appears where the task
    // is awaited.
    throw std::runtime_error("boom");
}
// Counts the timer events the main thread delivers while it is installed.
class TimerEventCounter final : public QObject
{
public:
    // A filter on the application object sees the events of every object in the main thread, so
    // the timer's owner need not be known.
    TimerEventCounter() { QCoreApplication::instance()->installEventFilter(this); }
    ~TimerEventCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
    Q_DISABLE_COPY_MOVE(TimerEventCounter)
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Timer)
            ++count;
        // Lets the event through. Returning true would swallow the timers being observed.
        return false;
    }
};
} // namespace

class TestAsyncHelpers final : public QObject
{
    Q_OBJECT

private slots:
    void singleFlightSharesOneOperation()
    {
        SingleFlight<int> flight;
        int starts = 0;
        auto op = [&] {
            return delayedValue(7, 20ms, &starts);
        };
        auto first = flight.run(op);
        // Made while the first operation is still waiting on its 20 ms timer, so it joins that one
        // and op is not called again.
        auto second = flight.run(op);
        QVERIFY(flight.inFlight());
        QCOMPARE(awaitTask(std::move(first)), 7);
        QCOMPARE(awaitTask(std::move(second)), 7);
        QCOMPARE(starts, 1);
        QVERIFY(!flight.inFlight());

        // Once settled, the next caller starts a new operation.
        QCOMPARE(awaitTask(flight.run(op)), 7);
        QCOMPARE(starts, 2);
    }

    void singleFlightGivesEveryWaiterTheFailure()
    {
        SingleFlight<int> flight;
        auto op = [] {
            return failingAfter(5ms);
        };
        auto a = flight.run(op);
        auto b = flight.run(op);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, awaitTask(std::move(a)));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, awaitTask(std::move(b)));
        // A failure must free the slot too, or later callers would keep joining a dead operation.
        QVERIFY(!flight.inFlight());
    }

    void singleFlightSurvivesItsOwner()
    {
        auto flight = std::make_unique<SingleFlight<int>>();
        auto task = flight->run([] { return delayedValue(3, 10ms); });
        // The operation still has about 10 ms to go, so what its waiter needs must not live inside
        // the destroyed object.
        flight.reset();
        QCOMPARE(awaitTask(std::move(task)), 3);
    }

    // The two times lie far apart, 5 against 200 ms and 200 against 10 ms, so a slow machine does
    // not change the winner.
    void timeoutRaces_data()
    {
        QTest::addColumn<int>("workMs");
        QTest::addColumn<int>("limitMs");
        QTest::addColumn<bool>("inTime");
        QTest::newRow("finishes first") << 5 << 200 << true;
        QTest::newRow("limit first") << 200 << 10 << false;
    }

    void timeoutRaces()
    {
        QFETCH(int, workMs);
        QFETCH(int, limitMs);
        QFETCH(bool, inTime);
        // In the "limit first" row the operation writes to ends about 190 ms after the limit, so
        // the wait at the end also keeps these locals alive long enough.
        int starts = 0;
        int ends = 0;
        const auto result = awaitTask(
            withTimeout(delayedValue(9, std::chrono::milliseconds(workMs), &starts, &ends),
                        std::chrono::milliseconds(limitMs)));
        QCOMPARE(result.has_value(), inTime);
        if (inTime)
            QCOMPARE(*result, 9);
        QCOMPARE(starts, 1);
        // The operation runs on after the limit; let it end so that its frames are freed.
        QTRY_COMPARE(ends, 1);
    }

    // A task that wins the race leaves no timer behind to wake the loop when the limit passes.
    void timeoutLeavesNoTimerOnceTheTaskWins()
    {
        const auto result = awaitTask(withTimeout(delayedValue(9, 1ms), 30ms));
        QCOMPARE(result, std::optional<int>(9));
        const TimerEventCounter timers;
        // Runs past the 30 ms limit, so a timer left over from the race would fire here and be
        // counted.
        QTest::qWait(80);
        QCOMPARE(timers.count, 0);
    }

    void timeoutDropsLateResultAndLateFailure()
    {
        const auto late = awaitTask(withTimeout(failingAfter(50ms), 5ms));
        QVERIFY(!late.has_value());
        // Let the abandoned operation finish: its failure must go nowhere.
        QTest::qWait(80);
    }

    void timeoutPassesAnEarlyFailure()
    {
        // A failure before the limit reaches the caller as itself; an empty result is kept for the
        // limit.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 awaitTask(withTimeout(failingAfter(1ms), 500ms)));
    }

    void workerRunsOffTheMainThreadAndRethrows()
    {
        QThread *main = QThread::currentThread();
        const bool offMain =
            awaitTask(onWorker([main] { return QThread::currentThread() != main; }));
        QVERIFY(offMain);
        // The explicit int is needed because a body that only throws would deduce void. The call
        // further down covers the void case.
        QVERIFY_THROWS_EXCEPTION(WorkerError, awaitTask(onWorker([]() -> int {
                                     throw std::runtime_error("worker failed");
                                 })));
        try {
            awaitTask(onWorker([] { throw std::runtime_error("worker failed"); }));
            QFAIL("no failure");
        } catch (const WorkerError &e) {
            // The exception type changes to WorkerError on the way between threads, but the
            // message is kept.
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("worker failed"));
        }
    }

    void workerForAnOwnerThatIsGoneFails()
    {
        auto owner = std::make_unique<QObject>();
        std::atomic<bool> release{false};
        // The worker spins until release is set, and that happens only after the owner is
        // destroyed. So the 7 is always ready too late and must turn into an error.
        QCoro::Task<int> task = onWorkerFor(owner.get(), [&release] {
            while (!release)
                std::this_thread::sleep_for(1ms);
            return 7;
        });
        owner.reset();
        release = true;
        QVERIFY_THROWS_EXCEPTION(WorkerError, awaitTask(std::move(task)));

        QObject kept;
        QCOMPARE(awaitTask(onWorkerFor(&kept, [] { return 7; })), 7);
    }

    void detachedFailureIsLogged()
    {
        QStringList logged;
        setDetachedFailureLog([&logged](const QString &line) { logged.append(line); });
        // Has to be registered before the failure happens, and the test fails if this warning
        // never appears.
        QTest::ignoreMessage(QtWarningMsg, "[async] probe failed: boom");
        startDetached(failingAfter(1ms), QStringLiteral("probe"));
        QTRY_COMPARE(logged, QStringList{QStringLiteral("[async] probe failed: boom")});
        // The callback refers to the local list, so it must be removed before the list goes.
        setDetachedFailureLog({});
    }

    // Run in a child process by exitDoesNotWaitForAHungWorker: leaves a worker blocked for good.
    void hungWorkerAtExit()
    {
        if (!qEnvironmentVariableIsSet("TAVRIN_TEST_HUNG_WORKER"))
            QSKIP("runs only as the child of exitDoesNotWaitForAHungWorker");
        // Static, because the worker is still blocked on it after this function has returned.
        static QSemaphore never;
        startDetached(onWorker([] { never.acquire(); }), QStringLiteral("hung call"));
        // Gives the worker time to start and block; otherwise the exit would have nothing to wait
        // for.
        QTest::qWait(50);
    }

    void exitDoesNotWaitForAHungWorker()
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TAVRIN_TEST_HUNG_WORKER"), QStringLiteral("1"));
        // The busy pool is left to the ending process on purpose; a leak checker must not count
        // it as a failure of the child.
        const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
        // Appends to options already set: "a=1" becomes "a=1:detect_leaks=0", and an empty value
        // gets no leading colon.
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   asan + (asan.isEmpty() ? QString() : QStringLiteral(":")) +
                       QStringLiteral("detect_leaks=0"));
        child.setProcessEnvironment(env);
        QElapsedTimer timer;
        timer.start();
        // Runs this same executable with one test name, so the child executes only
        // hungWorkerAtExit.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("hungWorkerAtExit")});
        QVERIFY(child.waitForStarted());
        const bool ended = child.waitForFinished(10'000);
        if (!ended) {
            child.kill();
            // Collects the killed child, so that the QProcess is not destroyed while it is
            // running.
            child.waitForFinished();
        }
        QVERIFY2(ended, "the process hung at exit waiting for a worker");
        QCOMPARE(child.exitCode(), 0);
        // Stricter than the 10 s above: a child that ends after 7 s did exit, but it waited for
        // the worker.
        QVERIFY(timer.elapsed() < 5'000);
    }
};

QTEST_GUILESS_MAIN(TestAsyncHelpers)
#include "tst_async_helpers.moc"
