/*
 * Pushes a page in a shown window and pops it right away, with no event loop turn in between, then
 * checks that the root is visible and current again.
 */
#include "widgets/kit_timings.h"
#include "widgets/navigator.h"

#include "util/async.h"

#include <QTest>

// A page left while it is still sliding in must give the page below back.
class TestNavigatorQuickPop final : public QObject
{
    Q_OBJECT

private slots:
    void popDuringThePushSlide()
    {
        KitTimings::setCurrent(KitTimings());
        QWidget window;
        window.resize(400, 600);
        auto *root = new QWidget;
        auto *navigator = new Navigator(root, &window);
        navigator->resize(window.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        startDetached(navigator->push(new QWidget), QStringLiteral("page"));
        navigator->pop();
        // Waits out the whole slide plus 50 ms, so a push that still completes late shows up in
        // the checks.
        QTest::qWait(int(KitTimings::current().pageTransition.count()) + 50);
        QVERIFY(root->isVisible());
        QCOMPARE(navigator->currentPage(), root);
    }
};

QTEST_MAIN(TestNavigatorQuickPop)
#include "tst_navigator_quick_pop.moc"
