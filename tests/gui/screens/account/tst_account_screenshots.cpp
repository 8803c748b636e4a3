/*
 * Takes pictures of the account tab, its pages and its dialogs in a range of looks, and checks
 * that the expected texts can be seen in each. A data function supplies the variants, and the test
 * applies its variant before it fetches texts or builds widgets, so that both are in the same
 * language. The account is then prepared in the simulator, the screen is opened and loaded, and
 * the picture is taken, with the text check after it. An empty result from a capture fails the
 * test.
 */
#include "account_rig.h"

#include "support/screenshot_rows.h"
#include "support/shown_texts.h"

#include "app/auth_gate.h"
#include "app/main_screen.h"
#include "l10n/app_localizations.h"
#include "screens/account/account_actions_card.h"
#include "screens/account/account_screen.h"
#include "screens/account/auth_methods_screen.h"
#include "screens/account/devices_screen.h"
#include "screens/account/list_page_body.h"
#include "screens/account/passphrase_disclosure.h"
#include "screens/account/sessions_screen.h"
#include "util/async.h"
#include "widgets/badge.h"

#include <QScrollArea>
#include <QScrollBar>

using namespace std::chrono_literals;

namespace {
// Pushes a page and waits up to five seconds for its body to leave the loading phase. Any other
// phase will do, so a list that failed to load ends the wait as well. A timeout is not reported
// here; the picture is then taken as the page stands and the text check has to notice. Works for
// page types that have body()->phase().
template<typename Page>
Page *openLoaded(AccountRig &rig, Page *page)
{
    rig.push(page);
    (void)QTest::qWaitFor([page] { return page->body()->phase() != ListPageBody::Phase::loading; },
                          5000);
    return page;
}
} // namespace

// The account tab and its pages in every look: the tab of an e-mail account and of a
// passphrase account (scrolled to its end too), devices, sessions with their device kinds, the
// sign-in methods, a failed list, the delete confirmation and the one-time passphrase.
class TestAccountScreenshots final : public QObject
{
    Q_OBJECT

private slots:
    void tab_data() { addScreenshotRows(true); }
    void tab()
    {
        QFETCH(ScreenshotVariant, variant);
        // Must come before current(), or the expected texts would be in the language of the
        // previous row.
        variant.apply();
        const auto t = AppLocalizations::current();
        AccountRig rig;
        // A passphrase account has a number, which the account-number heading checked below needs.
        rig.signInByPassphrase();
        SimTicket &ticket = rig.addTicket(u"t1"_qs, 1001, u"Cannot connect"_qs);
        ticket.unreadForUser = 3;
        // Awaited before the screen is built, so the unread count of 3 is already known when the
        // first picture is taken.
        awaitTask(rig.scope().support().refresh());
        rig.window.resize(variant.size());
        auto *screen = new AccountScreen(rig.scope());
        rig.navigator->setRoot(screen);
        QVERIFY(!Screenshots::capture(rig.window, u"account"_qs, variant).isEmpty());
        verifyShownTexts(rig.window, {t->account(), t->accAccountId(), t->manageSubscription(),
                                      t->myDevices(), t->mySessions(), t->myTickets()});
        QCOMPARE(screen->ticketsBadge()->text(), u"3"_qs);
        QVERIFY(screen->ticketsBadge()->isVisible());
        // The end of the list: methods, legal links and the actions.
        QScrollBar *bar = screen->scroll()->verticalScrollBar();
        // Set only after the first capture: the bar's range depends on the layout at this window
        // size.
        bar->setValue(bar->maximum());
        QVERIFY(!Screenshots::capture(rig.window, u"account-end"_qs, variant).isEmpty());
        verifyShownTexts(rig.window, {t->accManageLoginMethods(), t->legalTerms(),
                                      t->deleteAccount(), t->signOut()});

        // The delete confirmation over it.
        AccountRig::click(screen->actions()->deleteRow());
        KitDialog *dialog = AccountRig::dialog();
        QVERIFY(dialog);
        Screenshots::settle(30);
        // The dialog is a window of its own, so it is grabbed directly and not through the rig's
        // window.
        QVERIFY(!Screenshots::grab(*dialog, u"account-delete-confirm"_qs, variant).isEmpty());
        verifyShownTexts(*dialog, {t->deleteAccountConfirmTitle(), t->deleteConfirm()});
        // Cancelling closes the dialog without deleting the account, and no modal window is left
        // over for the next row.
        QVERIFY(AccountRig::press(u"dialog_cancel"_qs));
    }

    // The tab in the whole client: under the bottom bar on a narrow window, beside the rail on
    // a wide one.
    void inShell_data() { addScreenshotRows(true); }
    void inShell()
    {
        QFETCH(ScreenshotVariant, variant);
        variant.apply();
        const auto t = AppLocalizations::current();
        AccountRig rig;
        rig.signIn();
        rig.window.resize(variant.size());
        // The gate is the root here, not the account screen, so the picture includes the
        // navigation around the tab.
        auto *gate = new AuthGate(rig.scope());
        rig.navigator->setRoot(gate);
        rig.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
        // The gate moves to the main screen in its own time, and the MainScreen looked up next is
        // there only after that.
        QTRY_COMPARE(gate->screen(), AuthGateScreen::main);
        auto *main = gate->findChild<MainScreen *>();
        QVERIFY(main);
        // Switching tabs is a task; without awaiting it the picture could show the tab that was
        // open before.
        awaitTask(main->selectTab(MainScreen::accountTab));
        QVERIFY(!Screenshots::capture(rig.window, u"account-shell"_qs, variant).isEmpty());
        verifyShownTexts(rig.window, {t->account(), AccountRig::email(), t->tabAccount()});
    }

    void pages_data()
    {
        QTest::addColumn<ScreenshotVariant>("variant");
        QTest::addColumn<QString>("page");
        // Crosses five page names with the variants. The name picks the branch in pages() and also
        // ends up in the picture's name, for example "account-sessions-failed".
        for (const char *page :
             {"devices", "sessions", "sessions-failed", "methods", "methods-passphrase"})
            for (const ScreenshotVariant &v : Screenshots::variants(true))
                QTest::addRow("%s, %s", page, qPrintable(v.suffix()))
                    << v << QString::fromLatin1(page);
    }
    void pages()
    {
        QFETCH(ScreenshotVariant, variant);
        QFETCH(QString, page);
        variant.apply();
        const auto t = AppLocalizations::current();
        AccountRig rig;
        // This case needs an account with no e-mail, so that the e-mail tile offers Link; the
        // other pages use the e-mail account.
        if (page == u"methods-passphrase")
            rig.signInByPassphrase();
        else
            rig.signIn();
        rig.window.resize(variant.size());
        QStringList expected;
        if (page == u"devices") {
            // Drops the devices the account came with, so the list holds just the three added
            // here.
            rig.account()->devices.clear();
            rig.addDevice(u"d1"_qs, u"Office laptop"_qs, 5min);
            rig.addDevice(u"d2"_qs, u"Living room PC"_qs, 3h);
            // A device without a name, which the page shows under the text for an unknown device.
            // The one used three hours ago gives the hoursAgo(3) expected below.
            rig.addDevice(u"d3"_qs, QString(), 45 * 24h);
            openLoaded(rig, new DevicesScreen(rig.scope()));
            expected = {t->myDevices(), u"Office laptop"_qs, t->deviceUnknown(), t->hoursAgo(3)};
        } else if (page.startsWith(u"sessions")) {
            rig.addSession(u"Pixel 8"_qs, u"203.0.113.9"_qs, u"Tavrin/2.1 (Android 14; Pixel 8)"_qs,
                           5min);
            rig.addSession(u"iPad"_qs, u"198.51.100.4"_qs, u"Tavrin/2.1 (iPad; iPadOS 17)"_qs,
                           2 * 24h);
            // Covers the gaps in a session: no network address and no time of last use.
            rig.addSession(u"MacBook"_qs, QString(), u"Tavrin/2.1 (Macintosh; macOS 14)"_qs,
                           std::nullopt);
            // Has to be set before the page opens, because its first load is the one that must
            // fail and bring up Retry.
            if (page == u"sessions-failed")
                rig.answer("GET", u"/v1/me/sessions"_qs, 503, "{}", 1);
            openLoaded(rig, new SessionsScreen(rig.scope()));
            expected = page == u"sessions-failed"
                           ? QStringList{t->mySessions(), t->retry()}
                           : QStringList{t->mySessions(), u"Pixel 8"_qs, u"MacBook"_qs};
        } else if (page == u"methods-passphrase") {
            // Only the passphrase: e-mail offers Link.
            rig.push(new AuthMethodsScreen(rig.scope()));
            expected = {t->amTitle(), t->amLink(), t->delete_()};
        } else {
            // Adds the passphrase in the simulator and refreshes the record before the page is
            // built, so both methods are linked from the start.
            rig.sim.state().assignPassphrase(*rig.account());
            awaitTask(rig.scope().account().refreshMe());
            rig.push(new AuthMethodsScreen(rig.scope()));
            expected = {t->amTitle(), t->amPassphrase(), t->amEmailPassword(),
                        u"Google"_qs, t->delete_(),      t->amLinkViaGoogleSignin()};
        }
        QVERIFY(!Screenshots::capture(rig.window, u"account-"_qs + page, variant).isEmpty());
        verifyShownTexts(rig.window, expected);
    }

    void passphrase_data() { addScreenshotRows(false); }
    void passphrase()
    {
        QFETCH(ScreenshotVariant, variant);
        variant.apply();
        const auto t = AppLocalizations::current();
        AccountRig rig;
        rig.signIn();
        rig.window.resize(variant.size());
        auto *page = rig.push(new AuthMethodsScreen(rig.scope()));
        // Started without awaiting it: the task waits for the user to close the dialog, so
        // awaiting it here would never reach the lines that grab and close it. The fixed
        // passphrase keeps the picture the same from run to run.
        startDetached(page->_showPassphraseDisclosure(u"amber-falcon-river-93-quartz"_qs),
                      u"disclosure"_qs);
        KitDialog *dialog = AccountRig::dialog();
        QVERIFY(dialog);
        Screenshots::settle(30);
        QVERIFY(!Screenshots::grab(*dialog, u"account-passphrase"_qs, variant).isEmpty());
        verifyShownTexts(*dialog, {t->amSavePassphraseTitle(), u"amber-falcon-river-93-quartz"_qs,
                                   t->amIveSaved(), t->copy()});
        // Closes the dialog so that the detached task can end while the page still exists.
        QVERIFY(AccountRig::press(u"passphrase_saved"_qs));
    }
};

QTEST_MAIN(TestAccountScreenshots)
#include "tst_account_screenshots.moc"
