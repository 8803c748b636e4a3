/*
 * Drives the account tab against a simulated control plane and checks what its widgets show, which
 * requests go out and which links are handed to the host. A test builds its own AccountRig,
 * prepares the account or brand there, and then calls openTab, which makes the screen the
 * navigator's root and shows the window. It then acts through clicks, keys or provider calls and
 * reads the widgets, the rig's request counts or its opened links. The applied look is shared by
 * the whole process, so a test that switches language puts the default back at its end.
 */
#include "account_rig.h"

#include "l10n/app_localizations.h"
#include "screens/account/account_actions_card.h"
#include "screens/account/account_screen.h"
#include "screens/account/legal_links_card.h"
#include "screens/account/profile_header.h"
#include "widgets/badge.h"
#include "widgets/icon_button.h"
#include "widgets/label.h"

#include <QScrollArea>
#include <QScrollBar>

using namespace std::chrono_literals;

namespace {
// Asked afresh on each call, so the texts belong to the language applied at that moment.
std::shared_ptr<AppLocalizations> texts()
{
    return AppLocalizations::current();
}

// The account tab as the root of the rig's navigator, as the main screen holds it.
AccountScreen *openTab(AccountRig &rig)
{
    auto *screen = new AccountScreen(rig.scope());
    rig.navigator->setRoot(screen);
    // isVisible() on a child is true only while its window is shown, so the visibility checks in
    // the tests depend on this step.
    if (!rig.window.isVisible()) {
        rig.window.show();
        // A window that is not exposed in time only logs a warning; the test goes on and its own
        // checks decide.
        if (!QTest::qWaitForWindowExposed(&rig.window))
            qWarning("the window was never shown");
    }
    Screenshots::settle(20);
    return screen;
}

} // namespace

// The account tab against the simulated control plane: what it shows of the account record,
// its rows opening their pages, the account number's copy button, the unread badge and the
// legal links.
class TestAccountScreen final : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests. Literal English expectations such as "Linked: email" and
    // "/en/legal/terms" hold only under this default look.
    void initTestCase() { ScreenshotVariant{}.apply(); }

    void signedOutShowsNothing()
    {
        AccountRig rig;
        // Called for its effect alone, before the screen exists. No login follows, so the screen
        // meets an account provider that is signed out.
        rig.loadedAccount();
        AccountScreen *screen = openTab(rig);
        // isHidden() is true only if the widget itself was hidden, whatever its parents do, so
        // this does not pass merely because the window is not up.
        QVERIFY(screen->scroll()->isHidden());
        QVERIFY(Screenshots::visibleTexts(screen).isEmpty());
    }

    // Signed in before the account record arrived: blanks, not errors, and no number or methods
    // section.
    void noRecordYet()
    {
        AccountRig rig;
        rig.accountId = rig.sim.addEmailAccount(AccountRig::email(), AccountRig::password());
        // The override has to be in place before the login: signing in still succeeds, but the
        // record request answers 500, so me() stays null.
        rig.answer("GET", u"/v1/me"_qs, 500, "{}");
        AccountProvider &account = rig.loadedAccount();
        QVERIFY(awaitTask(account.login(AccountRig::email(), u"en"_qs, AccountRig::password())));
        QVERIFY(!account.me());
        AccountScreen *screen = openTab(rig);
        QVERIFY(screen->scroll()->isVisible());
        // Title and plan fall back to a dash, while the device count falls back to 0 and still
        // goes through its localized label.
        QCOMPARE(screen->profile()->titleLabel()->text(), u"—"_qs);
        QCOMPARE(screen->profile()->planLabel()->text(), u"—"_qs);
        QCOMPARE(screen->profile()->devicesLabel()->text(), texts()->deviceCountLabel(0));
        QVERIFY(screen->accountIdSection()->isHidden());
        QVERIFY(screen->methodsSection()->isHidden());
        // The rows and the actions do not wait for the record, so they are on screen without one.
        QVERIFY(screen->row(u"account_subscription"_qs)->isVisible());
        QVERIFY(screen->actions()->isVisible());
    }

    void emailAccount()
    {
        AccountRig rig;
        rig.signIn(u"pro"_qs);
        AccountScreen *screen = openTab(rig);
        QVERIFY(screen->scroll()->isVisible());
        QCOMPARE(screen->profile()->titleLabel()->text(), AccountRig::email());
        QCOMPARE(screen->profile()->planLabel()->text(), u"pro"_qs);
        // The expected count is read from the record, not written as a number, so the test does
        // not depend on how many devices the simulator gives the account.
        const qint64 devices = rig.scope().account().me()->deviceCount;
        QCOMPARE(screen->profile()->devicesLabel()->text(),
                 texts()->deviceCountLabel(int(devices)));
        // No account number: no account-number section.
        QVERIFY(screen->accountIdSection()->isHidden());
        QVERIFY(screen->methodsSection()->isVisible());
        QCOMPARE(screen->methodsRow()->subtitleLabel()->text(), u"Linked: email"_qs);
    }

    void passphraseAccountAndCopy()
    {
        AccountRig rig;
        rig.signInByPassphrase();
        AccountScreen *screen = openTab(rig);
        const QString number = rig.scope().account().me()->accountNumber;
        // Guards the comparisons below, which two empty strings would otherwise satisfy.
        QVERIFY(!number.isEmpty());
        QCOMPARE(screen->profile()->titleLabel()->text(), texts()->accAccountLabel(number));
        QVERIFY(screen->accountIdSection()->isVisible());
        QCOMPARE(screen->accountNumberLabel()->text(), number);
        QCOMPARE(screen->methodsRow()->subtitleLabel()->text(), u"Linked: passphrase"_qs);
        QTest::mouseClick(screen->copyButton(), Qt::LeftButton);
        // The clipboard must be filled by the time the click returns, so it is compared at once;
        // the snack may appear later and is polled. Comparing the whole list also means exactly
        // one message.
        QCOMPARE(QGuiApplication::clipboard()->text(), number);
        QTRY_COMPARE(rig.snackTexts(), QStringList{texts()->copied()});
    }

    // The screen follows the account record in place: a method linked elsewhere shows at once.
    void followsTheRecord()
    {
        AccountRig rig;
        rig.signIn(u"pro"_qs);
        AccountScreen *screen = openTab(rig);
        // Changes the account inside the simulator, behind the client's back. The screen can learn
        // of it only through the refreshMe() that follows.
        rig.sim.state().assignPassphrase(*rig.account());
        awaitTask(rig.scope().account().refreshMe());
        // No polling here: once the refresh has been awaited, the labels must already be up to
        // date. The new passphrase also brings the account-number section, which a plain e-mail
        // account lacks.
        QCOMPARE(screen->methodsRow()->subtitleLabel()->text(), u"Linked: passphrase, email"_qs);
        QVERIFY(screen->accountIdSection()->isVisible());
        // Signing out empties the tab.
        awaitTask(rig.scope().account().logout());
        QVERIFY(screen->scroll()->isHidden());
    }

    // Pairs a row's key with the class name of the page it opens. The class is given as text, so
    // this file needs no page headers, but a renamed page class shows up as a failing row and not
    // as a build error.
    void rows_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("page");
        QTest::newRow("subscription") << u"account_subscription"_qs << u"SubscriptionScreen"_qs;
        QTest::newRow("referral") << u"account_referral"_qs << u"ReferralScreen"_qs;
        QTest::newRow("referral stats")
            << u"account_referral_stats"_qs << u"ReferralStatsScreen"_qs;
        QTest::newRow("devices") << u"account_devices"_qs << u"DevicesScreen"_qs;
        QTest::newRow("sessions") << u"account_sessions"_qs << u"SessionsScreen"_qs;
        QTest::newRow("link device") << u"account_link_device"_qs << u"QrLinkDeviceScreen"_qs;
        QTest::newRow("support") << u"account_support"_qs << u"SupportScreen"_qs;
        QTest::newRow("tickets") << u"account_tickets"_qs << u"SupportTicketsScreen"_qs;
        QTest::newRow("login methods") << u"account_login_methods"_qs << u"AuthMethodsScreen"_qs;
    }
    void rows()
    {
        QFETCH(QString, row);
        QFETCH(QString, page);
        AccountRig rig;
        rig.signIn(u"pro"_qs);
        AccountScreen *screen = openTab(rig);
        AccountRow *tile = screen->row(row);
        // An unknown key ends the test here, before the pointer is used.
        QVERIFY(tile);
        // The keyboard opens it as the mouse does.
        tile->setFocus(Qt::TabFocusReason);
        QTest::keyClick(tile, Qt::Key_Return);
        // The meta-object gives the run-time class of the page, provided that class declares
        // Q_OBJECT. Polled, since the page may arrive after the key press returns.
        QTRY_COMPARE(QString::fromLatin1(rig.navigator->currentPage()->metaObject()->className()),
                     page);
        rig.navigator->popToRoot();
        // Compares pointers: the way back must lead to the same screen object, not to a new one.
        QCOMPARE(rig.navigator->currentPage(), screen);
    }

    void ticketsBadge()
    {
        AccountRig rig;
        rig.signIn(u"pro"_qs);
        // Held by reference because the test changes the unread count later and the simulator has
        // to answer with the new value.
        SimTicket &ticket = rig.addTicket(u"t1"_qs, 1001, u"Cannot connect"_qs);
        ticket.unreadForUser = 3;
        AccountScreen *screen = openTab(rig);
        awaitTask(rig.scope().support().refresh());
        QCOMPARE(screen->ticketsBadge()->count(), 3);
        QVERIFY(screen->ticketsBadge()->isVisible());
        // Reading the replies elsewhere, then coming back from the tickets: the count is asked
        // again and the badge goes.
        ticket.unreadForUser = 0;
        // Taken before leaving the tab, so a request made on the way back raises the count above
        // it. The check asks for more, not for exactly one more.
        const int asked = rig.count(u"GET /v1/support/unread-count"_qs);
        AccountRig::click(screen->row(u"account_tickets"_qs));
        // The page has to be in front before pop(), or there would be nothing above the root to
        // take away.
        QTRY_VERIFY(rig.navigator->currentPage() != screen);
        rig.navigator->pop();
        QTRY_VERIFY(rig.count(u"GET /v1/support/unread-count"_qs) > asked);
        // Polled separately, because the request is counted before its answer has reached the
        // badge.
        QTRY_VERIFY(screen->ticketsBadge()->isHidden());
    }

    // Each row opens its address through the one rule: the web origin and the language make
    // the path unless the brand names its own page, and only https pages and the mailto
    // address are handed to the host. (The simulator's web origin here is plain http.)
    void legalLinks_data()
    {
        // An empty value leaves the simulator's brand as it is; any other replaces the terms page.
        QTest::addColumn<QString>("termsUrl");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("url"); // a path is put on the web origin
        QTest::addColumn<bool>("opened");
        QTest::newRow("terms on the web site")
            << QString() << u"legal_terms"_qs << u"/en/legal/terms"_qs << false;
        // The key has an underscore and the path a dash: legal_no_logs leads to /no-logs.
        QTest::newRow("no-logs with a dash")
            << QString() << u"legal_no_logs"_qs << u"/en/legal/no-logs"_qs << false;
        QTest::newRow("brand's page") << u"https://brand.example/tos"_qs << u"legal_terms"_qs
                                      << u"https://brand.example/tos"_qs << true;
        // A brand's terms page replaces that one document only, so the refund row keeps its path
        // on the web origin.
        QTest::newRow("brand's page, other rows unchanged")
            << u"https://brand.example/tos"_qs << u"legal_refund"_qs << u"/en/legal/refund"_qs
            << false;
        // In the refused rows documentUrl() still returns the brand's address unchanged; the
        // refusal comes when the row is clicked, and nothing is opened.
        QTest::newRow("brand's script refused")
            << u"javascript:alert(1)"_qs << u"legal_terms"_qs << u"javascript:alert(1)"_qs << false;
        QTest::newRow("brand's file refused")
            << u"file:///etc/passwd"_qs << u"legal_terms"_qs << u"file:///etc/passwd"_qs << false;
        QTest::newRow("plain http refused") << u"http://brand.example/tos"_qs << u"legal_terms"_qs
                                            << u"http://brand.example/tos"_qs << false;
        QTest::newRow("support address")
            << QString() << u"legal_email"_qs << u"mailto:"_qs + RuntimeBrand::builtInSupportEmail()
            << true;
    }
    void legalLinks()
    {
        QFETCH(QString, termsUrl);
        QFETCH(QString, row);
        QFETCH(QString, url);
        QFETCH(bool, opened);
        AccountRig rig;
        if (!termsUrl.isEmpty())
            rig.sim.state().brand() = nlohmann::ordered_json{
                {"brand", {{"app_name", "Tavrin"}, {"terms_url", termsUrl.toStdString()}}},
                {"tenant", nullptr}};
        rig.signIn(u"pro"_qs);
        AccountScreen *screen = openTab(rig);
        // The brand reaches the client on its own schedule. Clicking before it has arrived would
        // test the default path instead.
        if (!termsUrl.isEmpty())
            QTRY_COMPARE(rig.scope().brand().brand().termsUrl, termsUrl);
        const QString expected =
            url.startsWith(u'/') ? rig.scope().account().webOrigin() + url : url;
        AccountRow *tile = screen->legalLinks()->findChild<AccountRow *>(row);
        QVERIFY(tile && tile->isVisible());
        // mid(6) cuts off "legal_", so legal_no_logs asks for the document no_logs. The e-mail row
        // has no document behind it and is left out.
        if (row != u"legal_email")
            QCOMPARE(screen->legalLinks()->documentUrl(row.mid(6)), expected);
        AccountRig::click(tile);
        // The size is compared first, and a mismatch ends the test, so first() below is never
        // called on an empty list.
        QCOMPARE(rig.links.opened.size(), opened ? 1 : 0);
        if (opened)
            QCOMPARE(rig.links.opened.first().toString(), expected);
    }

    // In another language the path follows it, and a web origin ending in "/" gives no double
    // slash.
    void legalPathInPersian()
    {
        // Applied before the rig and the screen are built, so they start out in Persian.
        ScreenshotVariant fa;
        fa.language = u"fa"_qs;
        fa.apply();
        AccountRig rig;
        rig.signIn(u"pro"_qs);
        AccountScreen *screen = openTab(rig);
        const QString origin = rig.scope().account().webOrigin();
        // Makes sure the slash added by hand below is the only one at the end of the origin, so
        // that case really is "origin/" and not "origin//".
        QVERIFY(!origin.endsWith(u'/'));
        QCOMPARE(screen->legalLinks()->documentUrl(u"no_logs"_qs),
                 origin + u"/fa/legal/no-logs"_qs);
        // Asks a brand made from no data directly, which allows an origin ending in "/" without
        // setting up the simulator differently.
        QCOMPARE(brandOf(nullptr).legalUrl(u"privacy"_qs, origin + u'/', u"fa"_qs),
                 origin + u"/fa/legal/privacy"_qs);
        // Back to the default look, since other tests compare English texts.
        ScreenshotVariant{}.apply();
    }

    // A theme and language change shows the new texts in place: the same rows, the pushed page
    // and the scroll position stay, and nothing is fetched again.
    void lookChangeKeepsState()
    {
        AccountRig rig;
        rig.signInByPassphrase();
        // Keep the window small: if the whole list fitted, maximum() would be 0 and the scroll
        // check at the end would prove nothing.
        rig.window.resize(400, 500);
        AccountScreen *screen = openTab(rig);
        QScrollBar *bar = screen->scroll()->verticalScrollBar();
        bar->setValue(bar->maximum() / 2);
        const int scrolled = bar->value();
        // The row, the pushed page and the scroll value are remembered to be compared after the
        // change; a rebuilt screen would have other pointers.
        AccountRow *devices = screen->row(u"account_devices"_qs);
        AccountRig::click(devices);
        QTRY_VERIFY(rig.navigator->currentPage() != screen);
        QWidget *page = rig.navigator->currentPage();
        // Requests still under way from opening the page must finish before the journal is
        // cleared, or they would count as caused by the look change.
        rig.drain();
        rig.sim.clearJournal();
        ScreenshotVariant{ThemeBrightness::dark, u"fa"_qs, false}.apply();
        const auto fa = AppLocalizations::current();
        QCOMPARE(rig.navigator->currentPage(), page);
        QCOMPARE(screen->row(u"account_devices"_qs), devices);
        // The new language may reach the labels a little later, so the first text is polled; the
        // others are then compared directly.
        QTRY_COMPARE(devices->titleLabel()->text(), fa->myDevices());
        // This account has only a passphrase, so the list of linked methods is that single name.
        QCOMPARE(screen->methodsRow()->subtitleLabel()->text(),
                 fa->accLinkedMethods(fa->accPassphrase()));
        QCOMPARE(screen->profile()->titleLabel()->text(),
                 fa->accAccountLabel(rig.scope().account().me()->accountNumber));
        QCOMPARE(bar->value(), scrolled);
        // Gives a request set off by the change time to appear before the list is expected to be
        // empty.
        rig.drain();
        QCOMPARE(rig.requests(), QStringList());
        ScreenshotVariant{}.apply();
    }
};

// Supplies main(). The moc include below is needed because the class with Q_OBJECT is declared in
// a .cpp file.
QTEST_MAIN(TestAccountScreen)
#include "tst_account_screen.moc"
