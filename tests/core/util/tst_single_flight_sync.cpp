/*
 * Checks SingleFlight with operations that finish inside the call that starts them, where the slot
 * is freed before the caller can wait on it.
 */
#include "util/async.h"
#include "util/single_flight.h"

#include "support/await_task.h"

#include <QTest>

namespace {
QCoro::Task<int> immediate(int value, int *starts)
{
    ++*starts;
    co_return value;
}

QCoro::Task<void> immediateFailure()
{
    throw std::runtime_error("at once");
    // Never reached, but it makes this function a coroutine. Without it the exception would leave
    // the call directly instead of being stored in the task.
    co_return;
}
} // namespace

class TestSingleFlightSync final : public QObject
{
    Q_OBJECT

private slots:
    // An operation that completes without ever suspending releases the slot before run() reads it.
    void operationThatNeverSuspends()
    {
        SingleFlight<int> flight;
        int starts = 0;
        QCOMPARE(awaitTask(flight.run([&] { return immediate(3, &starts); })), 3);
        QCOMPARE(awaitTask(flight.run([&] { return immediate(4, &starts); })), 4);
        QCOMPARE(starts, 2);
        QVERIFY(!flight.inFlight());

        SingleFlight<void> failing;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 awaitTask(failing.run([] { return immediateFailure(); })));
        QVERIFY(!failing.inFlight());
    }
};

QTEST_GUILESS_MAIN(TestSingleFlightSync)
#include "tst_single_flight_sync.moc"
