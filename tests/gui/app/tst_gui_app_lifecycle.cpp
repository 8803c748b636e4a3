/*
 * Checks how a window's visibility becomes a sequence of lifecycle states. One test pins the pure
 * mapping from two flags to steps; the other drives real windows and expects the same sequences
 * from the signal. Its stages build on each other, so the spy is emptied before each new change.
 */
#include "app/gui_app_lifecycle.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

Q_DECLARE_METATYPE(AppLifecycleState)

class TstGuiAppLifecycle final : public QObject
{
    Q_OBJECT

private slots:
    void steps()
    {
        using S = AppLifecycleState;
        QCOMPARE(GuiAppLifecycle::stepsFor(true, true), QList<S>());
        // Equal flags are no change and give no steps. Leaving passes through three states in
        // order, while coming back is a single step.
        QCOMPARE(GuiAppLifecycle::stepsFor(false, false), QList<S>());
        QCOMPARE(GuiAppLifecycle::stepsFor(true, false),
                 (QList<S>{S::inactive, S::hidden, S::paused}));
        QCOMPARE(GuiAppLifecycle::stepsFor(false, true), QList<S>{S::resumed});
    }

    void minimisingAndHidingReportTheBackgroundFocusLossDoesNot()
    {
        QWidget window;
        QWidget other;
        GuiAppLifecycle lifecycle;
        // Attached before watch(), so a report made during that call would count towards the one
        // expected.
        QSignalSpy spy(&lifecycle, &AppLifecycle::stateChanged);
        lifecycle.watch(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.takeFirst().at(0).value<AppLifecycleState>(), AppLifecycleState::resumed);

        // Another window taking the focus, or the application losing it, is no background.
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        QApplication::setActiveWindow(&other);
        // A signal that must not come cannot be waited for, so a short fixed wait gives a wrong
        // one time to arrive.
        QTest::qWait(20);
        QVERIFY(spy.isEmpty());
        QVERIFY(lifecycle.shown());

        window.showMinimized();
        QTRY_COMPARE(spy.size(), 3);
        QCOMPARE(spy.at(0).at(0).value<AppLifecycleState>(), AppLifecycleState::inactive);
        QCOMPARE(spy.at(2).at(0).value<AppLifecycleState>(), AppLifecycleState::paused);
        spy.clear();

        window.showNormal();
        QTRY_COMPARE(spy.size(), 1);
        QCOMPARE(spy.takeFirst().at(0).value<AppLifecycleState>(), AppLifecycleState::resumed);

        window.hide();
        QTRY_COMPARE(spy.size(), 3);
        QCOMPARE(spy.last().at(0).value<AppLifecycleState>(), AppLifecycleState::paused);
        QVERIFY(!lifecycle.shown());
    }
};

QTEST_MAIN(TstGuiAppLifecycle)
#include "tst_gui_app_lifecycle.moc"
