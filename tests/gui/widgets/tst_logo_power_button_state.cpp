/*
 * Checks the timing behind the power button's mark without a widget. setState() picks an animation
 * for the new state and tick() brings progress up to the clock's time. Connecting runs up to 0.85,
 * creeps on to 0.95 and rests there; connected fills to 1.0 and then runs the bloom; the other
 * states drain to 0. The clock is shared by all slots and is not reset, so every test measures
 * from the moment its own state object was made or changed.
 */
#include "widgets/logo_power_button_state.h"

#include "support/manual_monotonic_clock.h"

#include <QTest>

#include <memory>

using namespace std::chrono_literals;
using Animation = LogoPowerButtonState::ProgressAnimation;

// Lets the enums be used as column types in the data tables.
Q_DECLARE_METATYPE(TunnelState)
Q_DECLARE_METATYPE(QEasingCurve::Type)

namespace {
// Expected values come from Qt's own curve, 1 - (1 - t)³, so halfway through the time it gives
// 0.875.
double outCubic(double t)
{
    return QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t);
}
} // namespace

class TestLogoPowerButtonState final : public QObject
{
    Q_OBJECT

    ManualMonotonicClock clock;

    std::unique_ptr<LogoPowerButtonState> make(TunnelState state)
    {
        return std::make_unique<LogoPowerButtonState>(state, clock);
    }
    void advance(LogoPowerButtonState &s, double ms)
    {
        // The clock moves first; ticking before it would sample the old time.
        clock.advanceMs(ms);
        s.tick();
    }

private slots:
    // A run-up takes 8400 ms times the part still empty, but at least 1300: from 0.9 that would be
    // 840, so 1300 is used. A drain takes its base times the progress, kept between 150 and 2000:
    // 1400 × 0.05 is 70 and becomes 150. Results are rounded, not cut off: 1400 × 0.3333 is 466.62
    // and gives 467.
    void durations_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("base");
        QTest::addColumn<double>("progress");
        QTest::addColumn<int>("expected");
        QTest::newRow("run-up from empty") << "runUp" << 0 << 0.0 << 8400;
        QTest::newRow("run-up from half") << "runUp" << 0 << 0.5 << 4200;
        QTest::newRow("run-up from 0.9 raised to the floor") << "runUp" << 0 << 0.9 << 1300;
        QTest::newRow("run-up from full raised to the floor") << "runUp" << 0 << 1.0 << 1300;
        QTest::newRow("run-up rounds to whole ms") << "runUp" << 0 << 0.33333 << 5600;
        QTest::newRow("full disconnecting drain capped") << "drain" << 4800 << 1.0 << 2000;
        QTest::newRow("full disconnected drain capped") << "drain" << 2200 << 1.0 << 2000;
        QTest::newRow("full error drain") << "drain" << 1400 << 1.0 << 1400;
        QTest::newRow("half disconnected drain") << "drain" << 2200 << 0.5 << 1100;
        QTest::newRow("small error drain raised to the floor") << "drain" << 1400 << 0.05 << 150;
        QTest::newRow("drain rounds to whole ms") << "drain" << 1400 << 0.3333 << 467;
    }
    void durations()
    {
        QFETCH(QString, kind);
        QFETCH(int, base);
        QFETCH(double, progress);
        QFETCH(int, expected);
        const auto s = make(TunnelState::disconnected);
        // The run-up has no base, which is why its rows carry 0 there.
        const auto got = kind == u"runUp"
                             ? s->runUpDuration(progress)
                             : s->drainDuration(std::chrono::milliseconds(base), progress);
        QCOMPARE(got.count(), expected);
    }

    // Each state's step from a full mark and from an empty one.
    void stepTable_data()
    {
        QTest::addColumn<TunnelState>("from");
        QTest::addColumn<TunnelState>("to");
        QTest::addColumn<bool>("animates");
        QTest::addColumn<double>("target");
        QTest::addColumn<int>("duration");
        QTest::addColumn<QEasingCurve::Type>("curve");
        const auto full = TunnelState::connected;
        const auto empty = TunnelState::disconnected;
        QTest::newRow("full, disconnected")
            << full << TunnelState::disconnected << true << 0.0 << 2000 << QEasingCurve::OutCubic;
        // Same 2000 ms as the disconnected row, since both bases exceed the cap; only the curve
        // tells the two apart.
        QTest::newRow("full, disconnecting") << full << TunnelState::disconnecting << true << 0.0
                                             << 2000 << QEasingCurve::InOutCubic;
        QTest::newRow("full, error")
            << full << TunnelState::error << true << 0.0 << 1400 << QEasingCurve::OutCubic;
        // The target lies below the full mark, so progress goes back from 1.0 to 0.85, in the
        // shortest run-up time.
        QTest::newRow("full, connecting")
            << full << TunnelState::connecting << true << 0.85 << 1300 << QEasingCurve::OutCubic;
        QTest::newRow("empty, connecting")
            << empty << TunnelState::connecting << true << 0.85 << 8400 << QEasingCurve::OutCubic;
        QTest::newRow("empty, connected")
            << empty << TunnelState::connected << true << 1.0 << 1400 << QEasingCurve::OutCubic;
        // Target, duration and curve only fill the columns here; the test returns before reading
        // them when nothing animates.
        QTest::newRow("empty, error: nothing to drain")
            << empty << TunnelState::error << false << 0.0 << 0 << QEasingCurve::Linear;
        QTest::newRow("empty, disconnecting: nothing to drain")
            << empty << TunnelState::disconnecting << false << 0.0 << 0 << QEasingCurve::Linear;
    }
    void stepTable()
    {
        QFETCH(TunnelState, from);
        QFETCH(TunnelState, to);
        QFETCH(bool, animates);
        QFETCH(double, target);
        QFETCH(int, duration);
        QFETCH(QEasingCurve::Type, curve);
        const auto s = make(from);
        const double before = s->progress();
        s->setState(to);
        QCOMPARE(s->isAnimating(), animates);
        QVERIFY(!s->bloomRunning());
        QCOMPARE(s->bloom(), 0.0);
        // Leaves before the animation is dereferenced, which is valid only while there is one.
        if (!animates) {
            QCOMPARE(s->progress(), before);
            return;
        }
        const Animation a = *s->progressAnimation();
        QCOMPARE(a.from, before);
        QCOMPARE(a.to, target);
        QCOMPARE(a.duration.count(), duration);
        QCOMPARE(a.curve, curve);
    }

    void createdConnectedIsFullWithoutBloom()
    {
        const auto s = make(TunnelState::connected);
        QCOMPARE(s->progress(), 1.0);
        QVERIFY(!s->isAnimating());
        // Longer than a finish and a whole bloom together (1400 + 2960 ms), so a bloom started by
        // mistake would have moved its clock.
        advance(*s, 5000);
        QCOMPARE(s->bloomClockMs(), 0.0);
    }

    void createdConnectingRunsUpAtOnce()
    {
        const auto s = make(TunnelState::connecting);
        QVERIFY(s->isAnimating());
        QCOMPARE(s->progressAnimation()->duration.count(), 8400);
    }

    void runUpThenCreepThenRest()
    {
        const auto s = make(TunnelState::disconnected);
        s->setState(TunnelState::connecting);
        advance(*s, 4200);
        // Half the time gives 0.85 × 0.875, about 0.744.
        QCOMPARE(s->progress(), 0.85 * outCubic(0.5));
        // One coarse tick past the end of the first leg: the creep started at 8400 ms exactly.
        advance(*s, 4800);
        const Animation creep = *s->progressAnimation();
        QCOMPARE(creep.from, 0.85);
        QCOMPARE(creep.to, 0.95);
        QCOMPARE(creep.duration.count(), 28000);
        QCOMPARE(creep.curve, QEasingCurve::Linear);
        // 4200 + 4800 is 600 ms past the run-up's 8400, and those 600 ms already count for the
        // creep: about 0.8521.
        QVERIFY(qAbs(s->progress() - (0.85 + 0.1 * 600.0 / 28000.0)) < 1e-9);
        // Brings the creep to 14000 of its 28000 ms, halfway between 0.85 and 0.95; the next step
        // ends it exactly.
        advance(*s, 13400);
        QVERIFY(qAbs(s->progress() - 0.90) < 1e-9);
        advance(*s, 14000);
        QCOMPARE(s->progress(), 0.95);
        QVERIFY(!s->isAnimating()); // at rest until the state changes
        advance(*s, 60000);
        QCOMPARE(s->progress(), 0.95);
    }

    void failureDuringRunUpDrainsWithoutCreepOrBloom()
    {
        const auto s = make(TunnelState::disconnected);
        s->setState(TunnelState::connecting);
        advance(*s, 3000);
        const double p = 0.85 * outCubic(3000.0 / 8400.0);
        QCOMPARE(s->progress(), p);
        s->setState(TunnelState::error);
        const Animation drain = *s->progressAnimation();
        QCOMPARE(drain.to, 0.0);
        // Progress is about 0.624 here, so the drain takes 874 ms.
        QCOMPARE(drain.duration.count(), qint64(std::llround(1400 * p)));
        // The total of 9000 ms passes the 8400 at which the creep would have begun, so an
        // abandoned run-up that still continued would show up as progress above 0.
        advance(*s, 6000); // past the end the run-up would have had
        QCOMPARE(s->progress(), 0.0);
        QVERIFY(!s->isAnimating());
        QCOMPARE(s->bloomClockMs(), 0.0);
    }

    void finishThenBloomThenStill()
    {
        const auto s = make(TunnelState::disconnected);
        s->setState(TunnelState::connecting);
        advance(*s, 2000);
        s->setState(TunnelState::connected);
        // The finish takes 1400 ms from a partly filled mark, just as it does from an empty one in
        // the step table.
        QCOMPARE(s->progressAnimation()->duration.count(), 1400);
        advance(*s, 700);
        QVERIFY(!s->bloomRunning());
        advance(*s, 1000); // the finish ended 300 ms ago: so did the bloom's start
        QCOMPARE(s->progress(), 1.0);
        QVERIFY(s->bloomRunning());
        QVERIFY(qAbs(s->bloomClockMs() - 300.0) < 1e-6);
        advance(*s, 2660);
        // The bloom's clock stops at its full length, so an exact comparison works here, and
        // isAnimating() turns false only after the bloom has ended too.
        QCOMPARE(s->bloomClockMs(), 2960.0);
        QVERIFY(!s->isAnimating());
    }

    void disconnectBeforeFinishStartsNoBloom()
    {
        const auto s = make(TunnelState::disconnected);
        s->setState(TunnelState::connecting);
        advance(*s, 2000);
        s->setState(TunnelState::connected);
        advance(*s, 1000);
        s->setState(TunnelState::disconnecting);
        // Enough for the rest of the finish and the longest possible drain, so a bloom left
        // pending would have started by now.
        advance(*s, 10000);
        QVERIFY(!s->bloomRunning());
        QCOMPARE(s->bloomClockMs(), 0.0);
        QCOMPARE(s->progress(), 0.0);
    }

    void leavingConnectedStopsAndResetsTheBloom()
    {
        const auto s = make(TunnelState::disconnected);
        s->setState(TunnelState::connected);
        // Relies on one tick carrying 1000 ms over from the finish into the bloom.
        advance(*s, 2400); // finish done, bloom 1000 ms in
        QVERIFY(s->bloomRunning());
        s->setState(TunnelState::disconnecting);
        QVERIFY(!s->bloomRunning());
        QCOMPARE(s->bloomClockMs(), 0.0);
        QCOMPARE(s->progressAnimation()->duration.count(), 2000);
    }

    void failureInTheSameInstantAsTheConnectDoesNotFill()
    {
        const auto s = make(TunnelState::disconnected);
        s->setState(TunnelState::connecting);
        // No time passes between the two calls, so progress is still 0 and there is nothing to
        // drain. The run-up has to be dropped all the same, or the wait below would fill the mark.
        s->setState(TunnelState::error); // e.g. "No server selected" at once
        QVERIFY(!s->isAnimating());
        advance(*s, 10000);
        QCOMPARE(s->progress(), 0.0);
    }

    void sameStateAgainChangesNothing()
    {
        const auto s = make(TunnelState::disconnected);
        s->setState(TunnelState::connecting);
        advance(*s, 1000);
        const Animation before = *s->progressAnimation();
        // A restart would begin at the current progress of about 0.27 with a shorter duration, so
        // an unchanged duration and a start of 0 show that the first run-up is still going.
        s->setState(TunnelState::connecting);
        QCOMPARE(s->progressAnimation()->duration, before.duration);
        QCOMPARE(s->progressAnimation()->from, 0.0);
    }
};

// Runs on a QCoreApplication without a display, which is enough because the state object and
// QEasingCurve need no widgets.
QTEST_GUILESS_MAIN(TestLogoPowerButtonState)
#include "tst_logo_power_button_state.moc"
