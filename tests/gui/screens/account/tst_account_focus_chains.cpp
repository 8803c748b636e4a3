/*
 * Opens one account page per row, walks its Tab chain and compares it with a list of stops, each
 * an object name with its expected label. screens_data() applies a language before it builds that
 * language's rows, so the expected labels are already translated. screens() builds the page first
 * and applies the row's language once it is on screen, so a Persian row also checks that open
 * pages change their labels. The language is shared by the whole application, and both functions
 * therefore set it back to English at their end.
 */
#include "account_rig.h"

#include "support/focus_chain.h"

#include "app/apply_language.h"
#include "l10n/app_localizations.h"
#include "screens/account/account_screen.h"
#include "screens/account/auth_methods_screen.h"
#include "screens/account/devices_screen.h"
#include "screens/account/list_page_body.h"
#include "screens/account/sessions_screen.h"

using namespace std::chrono_literals;

// The Tab order of the account tab with an account number and of its pages from the window's first
// focus: each stop named in the interface language, in reading order.
class TestAccountFocusChains final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { applyLanguage(QStringLiteral("en")); }

    void screens_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QList<FocusStop>>("stops");
        for (const QString &language : {QStringLiteral("en"), QStringLiteral("fa")}) {
            // Must come before addRows(), which reads its labels from the current localization.
            // Two languages with four pages each give eight rows.
            applyLanguage(language);
            addRows(language);
        }
        // The first page is built in whatever language is left here.
        applyLanguage(QStringLiteral("en"));
    }
    void screens()
    {
        QFETCH(QString, language);
        QFETCH(QString, screen);
        QFETCH(QList<FocusStop>, stops);
        AccountRig rig;
        // Only this sign-in gives an account number, and with it the copy button expected as first
        // stop. The e-mail account suits the methods page, where the password can be deleted and a
        // passphrase linked.
        if (screen == u"account with a number")
            rig.signInByPassphrase();
        else
            rig.signIn();
        QWidget *page = nullptr;
        // The account page is the navigator's root and its list has no back button; the other
        // pages are pushed and their lists start with one.
        if (screen.startsWith(u"account")) {
            page = new AccountScreen(rig.scope());
            rig.navigator->setRoot(page);
            rig.window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
        } else if (screen == u"devices") {
            // Clears whatever devices the sign-in left, so that the one remove button belongs to
            // "Office laptop".
            rig.account()->devices.clear();
            rig.addDevice(u"d1"_qs, u"Office laptop"_qs, 5min);
            auto *devices = rig.push(new DevicesScreen(rig.scope()));
            // The device's button can only be a stop once the list is shown.
            QTRY_COMPARE(devices->body()->phase(), ListPageBody::Phase::shown);
            page = devices;
        } else if (screen.startsWith(u"sessions")) {
            // Planted before the page is made, so that its first loading fails. The fault is good
            // for one answer.
            if (screen == u"sessions failed")
                rig.answer("GET", u"/v1/me/sessions"_qs, 500, "{}", 1);
            auto *sessions = rig.push(new SessionsScreen(rig.scope()));
            // Waits for loading to end in either way, since this row expects the failed state with
            // its retry button.
            QTRY_VERIFY(sessions->body()->phase() != ListPageBody::Phase::loading);
            page = sessions;
        } else {
            page = rig.push(new AuthMethodsScreen(rig.scope()));
        }
        QWidget *first = FocusChain::shownFirstFocus(rig.window);
        Screenshots::settle(30);
        if (language != u"en") {
            applyLanguage(language);
            Screenshots::settle(30);
        }
        // Asked anew, because settling and the change of language may have moved the focus since
        // the page was shown.
        first = QApplication::focusWidget();
        // The null test comes first, here and in the message, so a window without focus is
        // reported as "none".
        QVERIFY2(first && first->objectName() == stops.first().objectName,
                 qPrintable(u"first focus: "_qs + (first ? first->objectName() : u"none"_qs)));
        const QString problem = FocusChain::differences(first, page, stops);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        // The chain was compared as a whole above; a real key press now confirms its first step.
        // Each list has at least two stops, so index 1 exists.
        QTest::keyClick(first, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), stops.at(1).objectName);
        applyLanguage(QStringLiteral("en"));
    }

private:
    static void addRows(const QString &language)
    {
        const auto t = AppLocalizations::current();
        const FocusStop back{QStringLiteral("back_button"), t->wizardBack()};
        // Fills the first two columns and returns the row, so that the caller streams only the
        // stops. The tag reads like "fa, devices".
        const auto row = [&language](const char *screen) -> QTestData & {
            return QTest::addRow("%s, %s", qPrintable(language), screen)
                   << language << QString::fromLatin1(screen);
        };
        const QList<FocusStop> rows{
            {QStringLiteral("account_subscription"), t->manageSubscription()},
            {QStringLiteral("account_referral"), t->referralTitle()},
            {QStringLiteral("account_referral_stats"), t->referralStatsTitle()},
            {QStringLiteral("account_devices"), t->myDevices()},
            {QStringLiteral("account_sessions"), t->mySessions()},
            {QStringLiteral("account_link_device"), t->linkDeviceTileTitle()},
            {QStringLiteral("account_support"), t->supportTitle()},
            {QStringLiteral("account_tickets"), t->myTickets()},
            {QStringLiteral("account_login_methods"), t->accManageLoginMethods()},
            {QStringLiteral("legal_email"), t->contactSupportEmail()},
            {QStringLiteral("legal_terms"), t->legalTerms()},
            {QStringLiteral("legal_privacy"), t->legalPrivacy()},
            {QStringLiteral("legal_no_logs"), t->legalNoLogs()},
            {QStringLiteral("legal_refund"), t->legalRefund()},
            {QStringLiteral("account_sync"), t->syncNow()},
            {QStringLiteral("account_sign_out"), t->signOut()},
            {QStringLiteral("account_delete"), t->deleteAccount()},
        };
        // The account number's copy button comes first, above the rows (the tab without a number
        // is a row of the shell's focus-chain test).
        row("account with a number")
            << QList<FocusStop>{{QStringLiteral("account_copy_number"), t->copy()}} + rows;
        // The remove button's label carries the device's name, here "Office laptop" as added in
        // screens(), so both places must change together.
        row("devices") << QList<FocusStop>{
            back,
            {QStringLiteral("devices_reload"), t->ticketsRefresh()},
            {QStringLiteral("device_remove"),
             t->deviceRevokeConfirm() + QStringLiteral(": Office laptop")},
        };
        row("sessions failed") << QList<FocusStop>{
            back,
            {QStringLiteral("sessions_add_by_qr"), t->sessionAddByQr()},
            {QStringLiteral("sessions_reload"), t->ticketsRefresh()},
            {QStringLiteral("sessions_retry"), t->retry()},
        };
        row("methods") << QList<FocusStop>{
            back,
            {QStringLiteral("method_passphrase_link"), t->amLink() + u": "_qs + t->amPassphrase()},
            {QStringLiteral("method_email_delete"), t->delete_() + u": "_qs + t->amEmailPassword()},
        };
    }
};

QTEST_MAIN(TestAccountFocusChains)
#include "tst_account_focus_chains.moc"
