/*
 * Drives the main screen against a simulated backend and tunnel core, in its narrow layout (bottom
 * bar and sliding page view) and its wide one (rail). Choices go in through navigation items,
 * selectTab(), the status bar or the routes callback, and are read back from the selected tab, the
 * tab widgets, the arrived signal and the recorded requests. Each test builds its own rig before
 * the screen, so the screen is destroyed while the rig still exists. The language and the
 * shortened timings are shared by the whole process and set before the first test.
 */
#include "support/app_scope_rig.h"

#include "core/tunnel/tunnel_rig.h"

#include "app/apply_language.h"
#include "app/main_screen.h"
#include "banners/connection_status_bar.h"
#include "l10n/app_localizations.h"
#include "screens/routes/routes_screen.h"
#include "sim_state.h"
#include "util/async.h"
#include "widgets/badge.h"
#include "widgets/kit_timings.h"
#include "widgets/label.h"
#include "widgets/navigation_item.h"
#include "widgets/onboarding_anchor_scope.h"
#include "widgets/onboarding_anchors.h"

#include <QAccessible>
#include <QApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// filter() matches part of a string, so an entry such as "GET /v1/support/unread-count" counts
// although the method stands in front. Tests clear the journal first to count from zero.
int unreadRequests(const AppScopeRig &rig)
{
    return int(rig.requests().filter(QStringLiteral("/v1/support/unread-count")).size());
}

// The ticket belongs to the rig's account id as it is at the call, so sign in first. The ticket id
// is fixed, which suits one call per rig.
void addUnreadTicket(AppScopeRig &rig, int unread)
{
    SimTicket ticket;
    ticket.id = QStringLiteral("t1");
    ticket.number = 1;
    ticket.accountId = rig.accountId;
    ticket.subject = QStringLiteral("Slow");
    ticket.updatedAt = QDateTime::currentDateTimeUtc();
    ticket.unreadForUser = unread;
    rig.sim.state().tickets().append(ticket);
}

} // namespace

// Qt Test runs a slot once for each row added by the slot of the same name ending in _data; QFETCH
// reads the row's columns.
class TstMainScreen final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Shortened, not switched off: a slide must still be running right after a click for the
        // animating() check in selectingTabsInBothLayouts().
        KitTimings::setCurrent(KitTimings().scaled(0.05));
        applyLanguage(QStringLiteral("en"));
    }

    // These rows also feed the two tests below whose _data slots call this one. A new row must
    // therefore hold for a screen built inside a parent window too.
    void layoutFollowsTheWindow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("rail");
        QTest::newRow("1280x800 rail") << QSize(1280, 800) << true;
        // Wider than the next row and still without a rail: width alone does not bring the wide
        // layout.
        QTest::newRow("1000x580 short side below 600") << QSize(1000, 580) << false;
        // Here the short side is 700, above 600, so it is the width that keeps the layout narrow.
        // Together with the row above, this shows that both measures count.
        QTest::newRow("700x900 narrow") << QSize(700, 900) << false;
    }

    void layoutFollowsTheWindow()
    {
        QFETCH(QSize, size);
        QFETCH(bool, rail);
        AppScopeRig rig;
        MainScreen screen(rig.scope());
        screen.resize(size);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QCOMPARE(screen.wide(), rail);
        // The parts of the layout not in use are null, so a test must know the layout before it
        // calls rail(), bottomBar() or pageView(). navigation() serves both layouts.
        QCOMPARE(screen.rail() != nullptr, rail);
        QCOMPARE(screen.bottomBar() != nullptr, !rail);
        QCOMPARE(screen.pageView() != nullptr, !rail);
        QCOMPARE(screen.navigation()->count(), MainScreen::tabCount);
        QCOMPARE(screen.navigation()->item(1)->objectName(), QStringLiteral("tab_routes"));
        QCOMPARE(screen.navigation()->item(2)->objectName(), QStringLiteral("tab_account"));
        if (rail)
            QVERIFY(screen.findChild<QWidget *>(QStringLiteral("rail_title"))->isVisible());
    }

    // Built inside its window, the screen starts in that window's layout: its first tab is built
    // once, not a second time when the screen first takes the window's size.
    void startsInTheLayoutOfItsWindow_data() { layoutFollowsTheWindow_data(); }
    void startsInTheLayoutOfItsWindow()
    {
        QFETCH(QSize, size);
        QFETCH(bool, rail);
        AppScopeRig rig;
        QWidget window;
        window.resize(size);
        auto *column = new QVBoxLayout(&window);
        // Without margins the screen fills the window exactly, which the size comparison below
        // relies on.
        column->setContentsMargins(0, 0, 0, 0);
        auto *screen = new MainScreen(rig.scope(), ShellScreens::standard(), &window);
        // Checked before the screen joins the layout or is shown, so the answer can only come from
        // construction inside the sized window.
        QCOMPARE(screen->wide(), rail);
        // A QPointer turns null when its widget is destroyed. A plain pointer could match by
        // chance if a rebuilt tab were placed at the same address.
        const QPointer<QWidget> first = screen->tabScreen(MainScreen::connectTab);
        QVERIFY(first);
        column->addWidget(screen);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(screen->size(), size);
        QCOMPARE(screen->tabScreen(MainScreen::connectTab), first.data());
    }

    // A screen built over turns leaves its selected tab for later; the tab then takes the
    // screen's first focus and stays under the status bar.
    void theSelectedTabCanComeOnALaterTurn_data() { layoutFollowsTheWindow_data(); }
    void theSelectedTabCanComeOnALaterTurn()
    {
        QFETCH(QSize, size);
        AppScopeRig rig;
        QWidget window;
        window.resize(size);
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        auto *screen = new MainScreen(rig.scope(), ShellScreens::standard(), &window,
                                      MainScreen::SelectedTab::later);
        // With SelectedTab::later the constructor leaves the tab null until buildSelectedTab() is
        // called.
        QVERIFY(!screen->tabScreen(MainScreen::connectTab));
        screen->buildSelectedTab();
        QWidget *tab = screen->tabScreen(MainScreen::connectTab);
        QVERIFY(tab);
        QCOMPARE(screen->focusProxy(), tab);
        // The tab, or the page view holding it, lies under the status bar.
        QWidget *area = screen->statusBar()->parentWidget();
        // Climbs from the tab to the ancestor that is a sibling of the status bar, since only
        // siblings can be compared in stacking order. The loop relies on the bar's parent being an
        // ancestor of the tab.
        QWidget *under = tab;
        while (under->parentWidget() != area)
            under = under->parentWidget();
        // Qt keeps child widgets in stacking order, the topmost last, so a higher index means
        // painted above.
        const QWidgetList stacked = area->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        QVERIFY(stacked.indexOf(screen->statusBar()) > stacked.indexOf(under));
        // A second call must keep the tab that is already there and not build another.
        screen->buildSelectedTab();
        QCOMPARE(screen->tabScreen(MainScreen::connectTab), tab);
    }

    void theTourFindsTheRoutesAndAccountIcons()
    {
        AppScopeRig rig;
        OnboardingAnchors anchors;
        auto *screen = new MainScreen(rig.scope());
        OnboardingAnchorScope scope(&anchors, screen);
        // The same screen goes through both sizes, so the anchors have to move from the bottom
        // bar's items to the rail's.
        for (const QSize size : {QSize(400, 760), QSize(1280, 800)}) {
            scope.resize(size);
            scope.show();
            QVERIFY(QTest::qWaitForWindowExposed(&scope));
            QTRY_COMPARE(screen->wide(), size.width() > 1000);
            for (const int tab : {int(MainScreen::routesTab), int(MainScreen::accountTab)}) {
                const QString id = tab == MainScreen::routesTab ? QStringLiteral("tab_routes")
                                                                : QStringLiteral("tab_account");
                // Where the item paints its icon, once the layout has settled.
                const auto icon = [&screen, tab] {
                    // The lambda runs again on each retry and asks navigation() afresh, so the
                    // expected place follows the layout while it settles.
                    const NavigationItem *item = screen->navigation()->item(tab);
                    // Wrapped in an optional to compare with rectOf(): an anchor that is not known
                    // yet equals no rectangle, and the retry goes on.
                    return std::optional(QRect(item->mapToGlobal(item->iconRect().topLeft()),
                                               item->iconRect().size()));
                };
                QTRY_COMPARE(anchors.rectOf(id), icon());
            }
        }
    }

    void selectingTabsInBothLayouts()
    {
        AppScopeRig rig;
        MainScreen screen(rig.scope());
        screen.resize(400, 760);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QSignalSpy arrived(&screen, &MainScreen::arrived);
        QCOMPARE(screen.selectedTab(), 0);
        QVERIFY(screen.statusBar()->isHidden()); // never over the connect tab

        // Narrow: the bar's choice slides the page view, which then arrives.
        screen.bottomBar()->item(3)->click();
        // Read straight after the click, before events are processed again, so the slide has to
        // start within the click itself.
        QVERIFY(screen.pageView()->animating());
        QTRY_COMPARE(arrived.size(), 1);
        QCOMPARE(arrived.last().at(0).toInt(), 3);
        QCOMPARE(screen.pageView()->currentPage(), 3);
        QVERIFY(screen.tabScreen(3)->isVisible());
        QVERIFY(screen.statusBar()->isHidden()); // disconnected: nothing to show

        // The selection survives a change of layout; the wide layout builds only that tab.
        screen.resize(1280, 800);
        // rail() is null in the narrow layout, so the change has to be complete before the lines
        // below use it.
        QTRY_VERIFY(screen.wide());
        QCOMPARE(screen.selectedTab(), 3);
        QCOMPARE(screen.rail()->selectedIndex(), 3);
        QVERIFY(screen.tabScreen(3));
        QVERIFY(!screen.tabScreen(0));

        // Wide: the rail's choice arrives at once.
        screen.rail()->item(1)->click();
        // No wait here: the signal must come within the click. The total of 2 is one from the
        // slide and one from the rail, so the change of layout in between reported no arrival.
        QCOMPARE(arrived.size(), 2);
        QCOMPARE(screen.selectedTab(), 1);

        // Tapping the status bar on another tab goes back to the connect tab.
        awaitTask(screen.selectTab(0));
        QVERIFY(screen.statusBar()->isHidden());
        QCOMPARE(screen.tabScreen(0)->objectName(), QStringLiteral("connect_screen"));
    }

    // A screen reader's press or toggle and the keyboard choose a tab exactly as a click does:
    // the page follows the highlight, and choosing the shown tab again leaves it selected.
    void itemsChooseTheirTabByKeyboardAndScreenReader_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("accessible press") << QStringLiteral("press");
        QTest::newRow("accessible toggle") << QStringLiteral("toggle");
        QTest::newRow("Enter") << QStringLiteral("enter");
        QTest::newRow("Space") << QStringLiteral("space");
    }
    void itemsChooseTheirTabByKeyboardAndScreenReader()
    {
        QFETCH(QString, how);
        AppScopeRig rig;
        MainScreen screen(rig.scope());
        screen.resize(400, 760);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        // A QVERIFY that fails in here leaves only the lambda. The test is then marked as failed
        // but continues with the lines after the call.
        const auto choose = [&](int index) {
            NavigationItem *item = screen.navigation()->item(index);
            if (how == u"press" || how == u"toggle") {
                QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(item);
                QVERIFY(spoken && spoken->actionInterface());
                spoken->actionInterface()->doAction(
                    how == u"press" ? QAccessibleActionInterface::pressAction()
                                    : QAccessibleActionInterface::toggleAction());
            } else {
                // The item must be able to hold the focus, as a user reaching it with Tab would
                // need, before the key is sent to it.
                item->setFocus(Qt::TabFocusReason);
                QVERIFY(item->hasFocus());
                QTest::keyClick(item, how == u"enter" ? Qt::Key_Return : Qt::Key_Space);
            }
        };
        // What a screen reader is told and what the item shows must agree, so both are required.
        const auto selected = [&](int index) {
            QAccessibleInterface *spoken =
                QAccessible::queryAccessibleInterface(screen.navigation()->item(index));
            return spoken->state().selected && screen.navigation()->item(index)->isChecked();
        };

        choose(MainScreen::routesTab);
        QTRY_COMPARE(screen.pageView()->currentPage(), int(MainScreen::routesTab));
        QCOMPARE(screen.selectedTab(), int(MainScreen::routesTab));
        QVERIFY(selected(MainScreen::routesTab));
        QVERIFY(!selected(MainScreen::connectTab));

        // Choosing the shown tab again still ends a slide. That gives the test an event to wait
        // for before it checks that a toggle has not switched the item off.
        QSignalSpy slid(screen.pageView(), &PageView::slideEnded);
        choose(MainScreen::routesTab);
        QTRY_COMPARE(slid.size(), 1);
        QCOMPARE(screen.selectedTab(), int(MainScreen::routesTab));
        QVERIFY(selected(MainScreen::routesTab));
    }

    // The bar sits over the other tabs only while it has something to say; then a click, Enter
    // or Space on it goes back to the connect tab.
    void theStatusBarTakesInputOnlyWhileItShows()
    {
        AppScopeRig rig;
        rig.secrets.put(QStringLiteral("saved_configs"),
                        savedConfigsText({testConfig(loopServer(1))}));
        TunnelProvider &tunnel = rig.scope().tunnel();
        // The saved config arrives in the holder with some delay. It is waited for here because
        // the connection attempt below needs it.
        QTRY_COMPARE(tunnel.configs().size(), 1);
        MainScreen screen(rig.scope());
        screen.resize(400, 760);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        awaitTask(screen.selectTab(MainScreen::settingsTab));
        QWidget *tab = screen.tabScreen(MainScreen::settingsTab);
        // A point 12 pixels below the tab's top edge, in the screen's coordinates. It is worked
        // out once and used both with and without the bar.
        const QPoint top = tab->mapTo(&screen, QPoint(tab->width() / 2, 12));
        const auto clickTop = [&] {
            // Sent to the window and not to a widget, so Qt itself picks what lies under the
            // point. This is what tells a bar that takes the click from one that does not.
            QTest::mouseClick(screen.windowHandle(), Qt::LeftButton, {}, top);
        };

        // Disconnected: a click at the top of the tab stays on the tab.
        QVERIFY(screen.statusBar()->isHidden());
        QCOMPARE(screen.statusBar()->sizeHint().height(), 0);
        clickTop();
        QTest::qWait(20);
        QCOMPARE(screen.selectedTab(), int(MainScreen::settingsTab));

        // Holding both start calls keeps the attempt in the connecting state, and so the bar in
        // view, until they are released below.
        rig.core.hold(QStringLiteral("TavrinStartDesktopVPN"));
        rig.core.hold(QStringLiteral("TavrinStartTunnel"));
        // Not awaited: the attempt cannot finish while the core is held, so waiting for it here
        // would block the test.
        startDetached(tunnel.connect(), QStringLiteral("test connect"));
        QTRY_COMPARE(tunnel.state(), TunnelState::connecting);
        QTRY_VERIFY(screen.statusBar()->isVisible());
        // The bar is waited for at its full height, so that the click is not sent while it is
        // still growing.
        QTRY_COMPARE(screen.statusBar()->height(), ConnectionStatusBar::barHeight);
        QCOMPARE(screen.statusBar()->accessibleName(), screen.statusBar()->content()->text);
        QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(screen.statusBar());
        QVERIFY(spoken && spoken->role() == QAccessible::Button);
        QCOMPARE(spoken->text(QAccessible::Name), screen.statusBar()->content()->text);
        clickTop();
        QTRY_COMPARE(screen.selectedTab(), int(MainScreen::connectTab));
        QTRY_VERIFY(screen.statusBar()->isHidden()); // never over the connect tab

        // The attempt is still held, so the bar returns each time the connect tab is left and each
        // key gets a fresh bar to act on.
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
            awaitTask(screen.selectTab(MainScreen::settingsTab));
            QTRY_VERIFY(screen.statusBar()->isVisible());
            QVERIFY(screen.statusBar()->focusPolicy() & Qt::TabFocus);
            screen.statusBar()->setFocus(Qt::TabFocusReason);
            QTest::keyClick(screen.statusBar(), key);
            QTRY_COMPARE(screen.selectedTab(), int(MainScreen::connectTab));
        }
        rig.core.release(QStringLiteral("TavrinStartDesktopVPN"));
        rig.core.release(QStringLiteral("TavrinStartTunnel"));
        // Whether the attempt succeeds does not matter here. It only has to leave the connecting
        // state, so that the disconnect can be awaited before the rig goes.
        QTRY_VERIFY(tunnel.state() != TunnelState::connecting);
        awaitTask(tunnel.disconnect());
    }

    // The wide layout keeps the connect tab and the last other one: shown again, each is the same
    // screen with what changed meanwhile, and the connect screen's way to the routes finds the
    // locations. A third tab replaces the other one.
    void theWideLayoutKeepsItsTabs()
    {
        AppScopeRig rig;
        rig.secrets.put(QStringLiteral("saved_configs"),
                        savedConfigsText({testConfig(loopServer(1))}));
        TunnelProvider &tunnel = rig.scope().tunnel();
        QTRY_COMPARE(tunnel.configs().size(), 1);
        MainScreen screen(rig.scope());
        screen.resize(1280, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        // Held as QPointers so that the test can tell a kept screen from one destroyed and built
        // again.
        const QPointer<QWidget> connectTab = screen.tabScreen(MainScreen::connectTab);
        QVERIFY(connectTab);
        QVERIFY(!screen.tabScreen(MainScreen::routesTab));

        awaitTask(screen.selectTab(MainScreen::routesTab));
        const QPointer<RoutesScreen> routes =
            qobject_cast<RoutesScreen *>(screen.tabScreen(MainScreen::routesTab));
        QVERIFY(routes);
        QTRY_VERIFY(routes->isVisible());
        QVERIFY(!connectTab->isVisible());
        QCOMPARE(screen.focusProxy(), routes.data());
        // Moves away from the locations on purpose: otherwise the later check that openRoutes()
        // returns to them would pass without any change.
        routes->setSegment(RoutesScreen::policiesSegment);

        // The tunnel moves while the connect screen is hidden.
        rig.core.hold(QStringLiteral("TavrinStartDesktopVPN"));
        rig.core.hold(QStringLiteral("TavrinStartTunnel"));
        startDetached(tunnel.connect(), QStringLiteral("test connect"));
        QTRY_COMPARE(tunnel.state(), TunnelState::connecting);

        awaitTask(screen.selectTab(MainScreen::connectTab));
        QCOMPARE(screen.tabScreen(MainScreen::connectTab), connectTab.data());
        QVERIFY(connectTab->isVisible());
        QVERIFY(!routes->isVisible());
        QCOMPARE(screen.focusProxy(), connectTab.data());
        // The state changed while this screen was hidden, so its text must be up to date as soon
        // as selectTab() has finished, with no further wait.
        QCOMPARE(connectTab->findChild<Label *>(QStringLiteral("connect_state_text"))->text(),
                 AppLocalizations::current()->connecting());

        screen.openRoutes();
        QTRY_COMPARE(screen.selectedTab(), int(MainScreen::routesTab));
        QCOMPARE(screen.tabScreen(MainScreen::routesTab), routes.data());
        QCOMPARE(routes->segment(), int(RoutesScreen::locationsSegment));
        QVERIFY(routes->isVisible());

        awaitTask(screen.selectTab(MainScreen::accountTab));
        // The routes screen may be destroyed only on a later turn of the event loop, so the
        // pointer is waited on until it turns null.
        QTRY_VERIFY(!routes);
        QVERIFY(!screen.tabScreen(MainScreen::routesTab));
        QCOMPARE(screen.tabScreen(MainScreen::connectTab), connectTab.data());
        QVERIFY(screen.tabScreen(MainScreen::accountTab)->isVisible());

        rig.core.release(QStringLiteral("TavrinStartDesktopVPN"));
        rig.core.release(QStringLiteral("TavrinStartTunnel"));
        QTRY_VERIFY(tunnel.state() != TunnelState::connecting);
        awaitTask(tunnel.disconnect());
    }

    void theConnectTabOpensRoutesAndComesFromItsFactory()
    {
        AppScopeRig rig;
        std::function<void()> openRoutes;
        ShellScreens screens;
        // The factory keeps the callback that the screen hands it, so the test can call it as a
        // connect page would. The object name set on the page proves that the supplied page is the
        // one in use.
        screens.connect = [&openRoutes](AppScope &, std::function<void()> open, QWidget *) {
            openRoutes = std::move(open);
            auto *page = new QWidget;
            page->setObjectName(QStringLiteral("supplied_connect"));
            return page;
        };
        MainScreen screen(rig.scope(), screens);
        screen.resize(1280, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QCOMPARE(screen.tabScreen(0)->objectName(), QStringLiteral("supplied_connect"));
        QVERIFY(openRoutes);
        openRoutes();
        QTRY_COMPARE(screen.selectedTab(), 1);
        QCOMPARE(screen.routesSegment(), 0);
    }

    void unreadBadgeAndRefreshOnArrivingAtTheAccountTab()
    {
        AppScopeRig rig;
        QVERIFY(rig.started);
        rig.signedIn();
        // Comes after signedIn(), because the ticket takes the rig's current account id.
        addUnreadTicket(rig, 3);
        MainScreen screen(rig.scope());
        screen.resize(400, 760);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        NavigationItem *account = screen.navigation()->item(2);
        rig.drain(); // the support holder's own first ask, at its creation
        rig.sim.clearJournal();

        // Narrow: refreshed once the page view reports the account page.
        screen.bottomBar()->item(2)->click();
        // Still zero right after the click: the request waits for the slide to arrive and is not
        // sent on the choice itself.
        QCOMPARE(unreadRequests(rig), 0);
        QTRY_COMPARE(unreadRequests(rig), 1);
        QTRY_COMPARE(account->badge()->count(), 3);
        QVERIFY(account->badge()->isVisible());

        // Other tabs ask nothing.
        awaitTask(screen.selectTab(1));
        // Draining first lets a request already under way reach the journal, so an unchanged count
        // means that none was made.
        rig.drain();
        QCOMPARE(unreadRequests(rig), 1);

        // Wide: at once; the badge follows the count down to none.
        rig.sim.state().tickets().first().unreadForUser = 0;
        screen.resize(1280, 800);
        QTRY_VERIFY(screen.wide());
        screen.rail()->item(2)->click();
        QTRY_COMPARE(unreadRequests(rig), 2);
        // The item is fetched again because the account pointer above came from the bottom bar,
        // which the wide layout no longer has.
        QTRY_COMPARE(screen.navigation()->item(2)->badge()->count(), 0);
        QVERIFY(!screen.navigation()->item(2)->badge()->isVisible());
    }

    void theTunnelHolderGetsTheTexts()
    {
        AppScopeRig rig;
        // The language is set before the screen is built, as the text is expected in the tunnel
        // holder as soon as the constructor returns.
        applyLanguage(QStringLiteral("fa"));
        MainScreen screen(rig.scope());
        QCOMPARE(rig.scope().tunnel().biometricConnectReason(),
                 AppLocalizations::current()->biometricConnectReason());
        // Also puts back the language that the whole process shares. The second screen uses the
        // same holder, so its text must replace the first one's.
        applyLanguage(QStringLiteral("en"));
        MainScreen english(rig.scope());
        QCOMPARE(rig.scope().tunnel().biometricConnectReason(),
                 QStringLiteral("Authenticate to connect Tavrin VPN"));
    }
};

QTEST_MAIN(TstMainScreen)
#include "tst_main_screen.moc"
