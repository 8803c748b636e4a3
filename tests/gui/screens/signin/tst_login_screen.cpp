/*
 * Drives the login screen through a real window and checks both what it shows and what reaches the
 * simulated control plane. Each test builds its own `SignInRig`, sets up accounts and faults in
 * the simulator before the screen acts, types and clicks, then waits on widget state, the
 * account's state or the request journal. Where nothing should be sent, the test waits a short
 * while first, so that a late request would still be seen. The data tables pair an input or a
 * fault with the exact English text expected.
 */
#include "sign_in_rig.h"

#include "l10n/app_localizations.h"
#include "screens/signin/brand_mark.h"
#include "screens/signin/error_banner.h"
#include "screens/signin/labeled_field.h"
#include "screens/signin/login_hero.h"
#include "screens/signin/login_screen.h"
#include "screens/signin/method_cell.h"
#include "screens/signin/referral_code_field.h"
#include "widgets/filled_button.h"
#include "widgets/kit_dialog.h"
#include "widgets/text_button.h"
#include "widgets/text_field.h"

#include "app/apply_language.h"
#include "tunnel/server_fronts.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QLabel>
#include <QSignalSpy>

namespace {
// A missing banner gives a text of its own, so comparing with an empty string proves that the
// banner exists and is empty, not just that nothing was found.
QString bannerText(SignInRig &rig, const QString &name)
{
    auto *banner = rig.find<ErrorBanner>(name);
    return banner ? banner->message() : QStringLiteral("<no banner>");
}

// Reads the label named after the field, such as "login-email-message" for "login-email". A
// missing or hidden label counts as no message, so an old text in a hidden label doesn't matter.
QString fieldMessage(SignInRig &rig, const QString &field)
{
    auto *message = rig.find<QLabel>(QString(field + QStringLiteral("-message")));
    return message && message->isVisible() ? message->text() : QString();
}

} // namespace

class TestLoginScreen final : public QObject
{
    Q_OBJECT

private slots:
    // Runs before the data functions, which matters because `serverDialog_data` takes its texts
    // from the current localization. The literal English messages and the "en" expected in the
    // login body depend on it too.
    void initTestCase() { applyLanguage(QStringLiteral("en")); }

    void signInByPassword()
    {
        SignInRig rig;
        rig.account.sim.addEmailAccount(AccountRig::email(), AccountRig::password());
        rig.show(new LoginScreen(rig.context()));
        // The spaces around the address must be gone from the request, which is compared with the
        // bare address below.
        rig.type(QStringLiteral("login-email"), u"  "_qs + AccountRig::email() + u" "_qs);
        rig.type(QStringLiteral("login-password"), AccountRig::password());
        rig.click(QStringLiteral("login-submit"));
        QTRY_VERIFY(rig.signedIn());
        const auto body = rig.lastBody(QStringLiteral("/v1/auth/login"));
        QCOMPARE(body["email"].get<std::string>(), AccountRig::email().toStdString());
        // The password goes exactly as typed, spaces included.
        QCOMPARE(body["password"].get<std::string>(), AccountRig::password().toStdString());
        QCOMPARE(body["language"].get<std::string>(), std::string("en"));
    }

    void signInFormValidation()
    {
        SignInRig rig;
        rig.show(new LoginScreen(rig.context()));
        rig.type(QStringLiteral("login-email"), QStringLiteral("not-an-address"));
        // One click has to mark both fields: the malformed address must not keep the empty
        // password from being reported.
        rig.click(QStringLiteral("login-submit"));
        QCOMPARE(fieldMessage(rig, QStringLiteral("login-email")), QStringLiteral("invalid"));
        QCOMPARE(fieldMessage(rig, QStringLiteral("login-password")), QStringLiteral("required"));
        // Gives a request sent by mistake time to reach the journal before it is checked for being
        // empty.
        QTest::qWait(30);
        QVERIFY(rig.account.sim.journalFor(QStringLiteral("/v1/auth/login")).isEmpty());
    }

    // A pasted text longer than a field takes is refused with a message, never cut to a length
    // that would be sent.
    void overlongInputIsRefusedNotCut_data()
    {
        // `limit` is the longest text the field accepts, so each limit is tested at its exact
        // value and one above it: 1024 and 1025 for the password, 254 and 255 for the address.
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("limit");
        QTest::newRow("password, 40,000 pasted") << "login-password" << 40'000 << 1024;
        QTest::newRow("password, one too many") << "login-password" << 1025 << 1024;
        QTest::newRow("password at the limit") << "login-password" << 1024 << 1024;
        QTest::newRow("e-mail, one too many") << "login-email" << 255 << 254;
        QTest::newRow("e-mail at the limit") << "login-email" << 254 << 254;
    }
    void overlongInputIsRefusedNotCut()
    {
        QFETCH(QString, field);
        QFETCH(int, length);
        QFETCH(int, limit);
        SignInRig rig;
        rig.account.sim.addEmailAccount(AccountRig::email(), AccountRig::password());
        rig.show(new LoginScreen(rig.context()));
        // Both fields start out valid, so the one replaced below is the only possible reason for a
        // refusal.
        rig.type(QStringLiteral("login-email"), AccountRig::email());
        rig.type(QStringLiteral("login-password"), AccountRig::password());
        // The address row needs text that passes as an e-mail address. "ada@example." has 12
        // characters and replaces 12, so the length stays as asked: 254 becomes those 12 followed
        // by 242 times "x".
        QString text(length, u'x');
        if (field == u"login-email")
            text.replace(0, 12, QStringLiteral("ada@example."));
        auto *input = rig.find<QLineEdit>(field);
        // The text arrives as one change, not as thousands of key presses, and `insert` puts it in
        // at the cursor of the emptied input.
        input->clear();
        input->insert(text); // as a paste does
        // The limit itself is still accepted: 1024 > 1024 is false, 1025 > 1024 is true.
        const bool refused = length > limit;
        const QString message = AppLocalizations::current()->fieldTooLong(limit);
        // The message has to be there right after the paste, before anything is submitted.
        QCOMPARE(fieldMessage(rig, field), refused ? message : QString());
        rig.click(QStringLiteral("login-submit"));
        const auto sent = [&rig] {
            return rig.account.sim.journalFor(QStringLiteral("/v1/auth/login")).size();
        };
        // A refused text must keep its message after the click and send nothing. An accepted one
        // must arrive at full length; whether the simulator then lets the user in doesn't matter
        // here.
        if (refused) {
            QTest::qWait(50);
            QCOMPARE(sent(), 0);
            QCOMPARE(fieldMessage(rig, field), message);
        } else {
            QTRY_COMPARE(sent(), 1);
            const auto body = rig.lastBody(QStringLiteral("/v1/auth/login"));
            const char *member = field == u"login-email" ? "email" : "password";
            QCOMPARE(body[member].get<std::string>().size(), size_t(length));
        }
    }

    // `fault` selects how the test breaks the sign-in and `message` is the banner that must
    // follow. A numeric fault is used directly as the HTTP status.
    void errorTable_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("invalid credentials") << "wrong-password"
                                             << "Wrong email or password.";
        // The account holder reports a refused password sign-in of any other status as a server
        // error.
        QTest::newRow("rate limited") << "429"
                                      << "Server error. Please try again in a moment.";
        QTest::newRow("network error") << "refuse"
                                       << "Can't reach the server. Check your connection.";
        QTest::newRow("server error") << "500"
                                      << "Server error. Please try again in a moment.";
        QTest::newRow("server address missing")
            << "no-server" << QString::fromUtf8("Server not reachable — check your connection.");
    }
    void errorTable()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        SignInRig rig;
        ControlPlaneSim &sim = rig.account.sim;
        sim.addEmailAccount(AccountRig::email(), AccountRig::password());
        // The row's text doubles as the status, so "429" becomes 429 through `toInt`. The path
        // limits the fault to the login request.
        if (fault == u"429" || fault == u"500") {
            SimFault f;
            f.kind = SimFault::Kind::Status;
            f.path = QStringLiteral("/v1/auth/login");
            f.status = fault.toInt();
            f.body = R"({"code":"refused"})";
            sim.addFault(f);
        } else if (fault == u"refuse") {
            // Every listener has to refuse, otherwise the client could still get an answer from
            // one of the others.
            for (int i = 0; i < sim.listenerCount(); ++i)
                sim.setListenerFault(i, SimListenerFault::Refuse);
        } else if (fault == u"no-server") {
            // Clears the address before the screen exists, so that the wait below can tell when
            // the screen has put one back.
            awaitTask(rig.account.account->setServerUrl(QString()));
        }
        auto *screen = rig.show(new LoginScreen(rig.context()));
        if (fault == u"no-server")
            // The first frame puts the built-in address back; take it away again.
            QTRY_VERIFY(rig.account.account->hasServerUrl());
        // This has to come after the wait above: cleared any earlier, the address would be
        // restored and the sign-in would reach the simulator.
        if (fault == u"no-server")
            awaitTask(rig.account.account->setServerUrl(QString()));
        rig.type(QStringLiteral("login-email"), AccountRig::email());
        // Only the "wrong-password" row types a wrong password. The others use the right one, so
        // their message comes from the fault alone.
        rig.type(QStringLiteral("login-password"),
                 fault == u"wrong-password" ? QStringLiteral("wrong one") : AccountRig::password());
        rig.click(QStringLiteral("login-submit"));
        // Allows 15 seconds instead of the usual five, since a failing connection may take longer
        // to be reported than an answer.
        QTRY_COMPARE_WITH_TIMEOUT(bannerText(rig, QStringLiteral("login-error")), message, 15000);
        QVERIFY(!rig.signedIn());
        // The inputs keep what was typed.
        QCOMPARE(rig.find<TextField>(QStringLiteral("login-email"))->text(), AccountRig::email());

        // Switching tabs clears the error.
        screen->setCurrentTab(1);
        // The error lives in the account and not in the screen, so it has to be gone there as well
        // as from the banner on the other tab.
        QCOMPARE(rig.account.account->loginError(), std::nullopt);
        QCOMPARE(bannerText(rig, QStringLiteral("signup-error")), QString());
    }

    // Checks the screen in the middle of a sign-in, when a second submission of any kind could
    // overlap the first.
    void busyDisablesEverySubmission()
    {
        SignInRig rig;
        ControlPlaneSim &sim = rig.account.sim;
        sim.addEmailAccount(AccountRig::email(), AccountRig::password());
        // A single login answer is delayed by 400 ms. That is the time the checks below have while
        // the account is still busy; with an immediate answer they would race against the end of
        // the sign-in.
        SimFault slow;
        slow.kind = SimFault::Kind::SlowHead;
        slow.path = QStringLiteral("/v1/auth/login");
        slow.delayMs = 400;
        slow.times = 1;
        sim.addFault(slow);
        rig.show(new LoginScreen(rig.context()));
        rig.type(QStringLiteral("login-email"), AccountRig::email());
        rig.type(QStringLiteral("login-password"), AccountRig::password());
        rig.click(QStringLiteral("login-submit"));
        // The busy state has to be reached first, or the buttons would be examined before they had
        // reason to change.
        QTRY_VERIFY(rig.account.account->loggingIn());
        QVERIFY(!rig.find<FilledButton>(QStringLiteral("login-submit"))->isEnabled());
        // The button drops its label while the sign-in is running.
        QVERIFY(rig.find<FilledButton>(QStringLiteral("login-submit"))->text().isEmpty());
        // The sign-up form comes on a turn after the first frame, disabled while busy too.
        QTRY_VERIFY(rig.find<MethodCell>(QStringLiteral("signup-with-passphrase")));
        for (const char *cell : {"login-with-code", "login-with-passphrase", "login-qr",
                                 "login-scan-qr", "signup-with-passphrase"})
            QVERIFY2(!rig.find<MethodCell>(QString::fromLatin1(cell))->isEnabled(), cell);
        QVERIFY(!rig.find<QWidget>(QStringLiteral("signup-referral-link"))->isEnabled());
        // Enter in the password field sends nothing more.
        QTest::keyClick(rig.find<TextField>(QStringLiteral("login-password")), Qt::Key_Return);
        QTRY_VERIFY(rig.signedIn());
        // Counted only after the sign-in is through, so a second request caused by the Enter key
        // would have shown up by now.
        QCOMPARE(sim.journalFor(QStringLiteral("/v1/auth/login")).size(), 1);
    }

    // Follows an invite code from typing to the register request, with one rejected password on
    // the way to show that the code and its discount survive a failed submission.
    void signUpWithReferralCode()
    {
        SignInRig rig;
        ReferralPreview preview;
        // Both figures state the same discount: 1250 basis points are 12.5 percent.
        preview.discountBps = 1250;
        preview.discountPct = 12.5;
        // The key is in upper case and the lookup is exact, so the preview is found only if the
        // code typed in lower case is asked for in upper case.
        rig.previews[QStringLiteral("FRIEND-1")] = preview;
        auto *screen = rig.show(new LoginScreen(rig.context()));
        screen->setCurrentTab(1);
        rig.type(QStringLiteral("signup-email"), QStringLiteral("new@example.test"));
        rig.type(QStringLiteral("signup-password"), QStringLiteral("1234567"));
        rig.click(QStringLiteral("signup-referral-link"));
        // The input drops the space and the plus sign and keeps the hyphen, so "fri end+-1"
        // becomes "friend-1". The case changes only in what is sent.
        rig.type(QStringLiteral("signup-referral-code"), QStringLiteral("fri end+-1"));
        QCOMPARE(rig.find<TextField>(QStringLiteral("signup-referral-code"))->text(),
                 QStringLiteral("friend-1"));
        // Seven characters are one short of the minimum, so this click must stop at the form; the
        // eight typed later pass.
        rig.click(QStringLiteral("signup-submit"));
        QCOMPARE(fieldMessage(rig, QStringLiteral("signup-password")),
                 QStringLiteral("Password must be at least 8 characters"));
        QTRY_COMPARE(screen->referralField()->discountText(),
                     QStringLiteral("Your friend gives you 12.5% off"));

        rig.type(QStringLiteral("signup-password"), QStringLiteral("12345678"));
        rig.click(QStringLiteral("signup-submit"));
        QTRY_VERIFY(rig.signedIn());
        const auto body = rig.lastBody(QStringLiteral("/v1/auth/register"));
        // The request carries the upper-case form although the input still shows lower case.
        QCOMPARE(body["referral_code"].get<std::string>(), std::string("FRIEND-1"));
        QCOMPARE(body["password"].get<std::string>(), std::string("12345678"));
    }

    // A row expects either a message at the invite code or a banner. An empty `banner` also means
    // that the form must stop the submission before anything is sent.
    void signUpErrors_data()
    {
        QTest::addColumn<QString>("referral");
        QTest::addColumn<QString>("fieldMessage");
        QTest::addColumn<QString>("banner");
        QTest::newRow("code too short")
            << "ABC" << QString::fromUtf8("An invite code is 4–32 characters: A–Z, 0–9, _ or -")
            << "";
        QTest::newRow("email taken") << ""
                                     << ""
                                     << "This email is already registered";
    }
    void signUpErrors()
    {
        QFETCH(QString, referral);
        QFETCH(QString, fieldMessage);
        QFETCH(QString, banner);
        SignInRig rig;
        // The address typed below is already registered here, which is what the "email taken" row
        // relies on. The row with the short code must fail before that can matter.
        rig.account.sim.addEmailAccount(AccountRig::email(), AccountRig::password());
        auto *screen = rig.show(new LoginScreen(rig.context()));
        screen->setCurrentTab(1);
        rig.type(QStringLiteral("signup-email"), AccountRig::email());
        rig.type(QStringLiteral("signup-password"), QStringLiteral("long enough"));
        // The code input is opened through its link only when there is a code to type, so the
        // other row also covers a form where it was never opened.
        if (!referral.isEmpty()) {
            rig.click(QStringLiteral("signup-referral-link"));
            rig.type(QStringLiteral("signup-referral-code"), referral);
        }
        rig.click(QStringLiteral("signup-submit"));
        // The fetched column hides the helper of the same name, hence the leading `::`.
        QCOMPARE(::fieldMessage(rig, QStringLiteral("signup-referral-code")),
                 referral.isEmpty() ? QString() : fieldMessage);
        if (banner.isEmpty()) {
            QTest::qWait(30);
            QVERIFY(rig.account.sim.journalFor(QStringLiteral("/v1/auth/register")).isEmpty());
        } else {
            QTRY_COMPARE(bannerText(rig, QStringLiteral("signup-error")), banner);
            // An empty invite code goes as "".
            QVERIFY(rig.lastBody(QStringLiteral("/v1/auth/register"))["referral_code"] == "");
        }
    }

    // Spaces around the token are dropped: the first row must send "HANDOFF-TOKEN" alone, and the
    // second leaves an empty token, which must not be sent at all.
    void handOffScan_data()
    {
        QTest::addColumn<QString>("scanned");
        QTest::addColumn<bool>("sent");
        QTest::newRow("token with spaces") << "tavrin-handoff://  HANDOFF-TOKEN  " << true;
        QTest::newRow("nothing behind the scheme") << "tavrin-handoff://   " << false;
    }
    void handOffScan()
    {
        QFETCH(QString, scanned);
        QFETCH(bool, sent);
        SignInRig rig;
        ControlPlaneSim &sim = rig.account.sim;
        // The simulator has to know the token beforehand, tied to an existing account, for the
        // exchange to sign in. Its expiry is counted from the simulator's own clock, 60 seconds
        // ahead.
        SimHandoff handoff;
        handoff.nonce = QStringLiteral("HANDOFF-TOKEN");
        handoff.accountId = sim.addEmailAccount(AccountRig::email(), AccountRig::password());
        handoff.expiresAt = sim.state().now().addSecs(60);
        sim.state().handoffs().insert(handoff.nonce, handoff);
        SignInContext context = rig.context();
        int scans = 0;
        // Replaces the scanner: it answers at once with the row's text and counts its calls.
        context.scanHandoff = [&scans, scanned](QWidget *) -> QCoro::Task<std::optional<QString>> {
            ++scans;
            co_return scanned;
        };
        rig.show(new LoginScreen(context));
        rig.click(QStringLiteral("login-scan-qr"));
        // Makes sure the scan really took place; without it, the row that sends nothing would also
        // pass if the button did nothing.
        QTRY_COMPARE(scans, 1);
        if (sent) {
            QTRY_VERIFY(rig.signedIn());
            QVERIFY(rig.lastBody(QStringLiteral("/v1/auth/web-handoff/exchange"))["token"] ==
                    "HANDOFF-TOKEN");
        } else {
            QTest::qWait(50);
            QVERIFY(sim.journalFor(QStringLiteral("/v1/auth/web-handoff/exchange")).isEmpty());
        }
    }

    // `action` is the end of the button's object name and `typed` the address entered before it is
    // clicked. `changed` says whether the account's address must be the new one afterwards.
    void serverDialog_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QString>("refusal"); // the message that keeps the dialog open
        const auto l10n = AppLocalizations::current();
        QTest::newRow("save another https address")
            << "save"
            << "https://cp.example.test/api" << true << QString();
        QTest::newRow("plain http is refused")
            << "save"
            << "http://cp.example.test/api" << false << l10n->qaServerRefused();
        // Shown as "https://cp.example.test/ipa/..." while it goes elsewhere.
        QTest::newRow("a text-direction override is refused")
            << "save" << QString::fromUtf8("https://cp.example.test/‮ipa/") << false
            << l10n->qaServerHiddenCharacters();
        // Looks like "cp.example.test" on screen, but the extra character makes it a different
        // text.
        QTest::newRow("a zero-width character is refused")
            << "save" << QString::fromUtf8("https://cp.exa​mple.test/api") << false
            << l10n->qaServerHiddenCharacters();
        // The scheme is fine here and the host is empty, so the answer is the message for an
        // invalid address, not the one for plain http.
        QTest::newRow("an https address without a host says so")
            << "save"
            << "https:///api" << false << l10n->qaServerInvalid();
        QTest::newRow("empty keeps the address") << "save"
                                                 << "" << false << QString();
        // The account already uses the default address, so resetting counts as no change and must
        // not announce one.
        QTest::newRow("back to default while in use") << "reset"
                                                      << "" << false << QString();
        QTest::newRow("cancel") << "cancel"
                                << "https://cp.example.test/api" << false << QString();
    }
    void serverDialog()
    {
        QFETCH(QString, action);
        QFETCH(QString, typed);
        QFETCH(bool, changed);
        QFETCH(QString, refusal);
        SignInRig rig;
        AccountProvider &account = *rig.account.account;
        // Taken before the dialog opens, as the value the address must still have when a row
        // changes nothing.
        const QString before = *account.serverUrl();
        auto *screen = rig.show(new LoginScreen(rig.context()));
        QSignalSpy snack(rig.snacks, &SnackBarHost::messageShown);
        // Sends the logo's signal directly, which saves waiting out a real long press.
        emit screen->hero()->mark()->longPressed();
        KitDialog *dialog = nullptr;
        // The dialog is a separate modal window that opens some time after the signal, so it is
        // fetched from the application and the assignment is repeated until the cast succeeds.
        QTRY_VERIFY((dialog = qobject_cast<KitDialog *>(QApplication::activeModalWidget())));
        auto *input = dialog->findChild<TextField *>(QStringLiteral("server-address"));
        QCOMPARE(input->text(), before);
        input->setText(typed);
        QTest::mouseClick(dialog->findChild<QAbstractButton *>(u"server-"_qs + action),
                          Qt::LeftButton);
        // A refusal leaves the dialog open, so it is closed with Cancel after the checks.
        // Otherwise the wait for no modal window below could not end.
        if (!refusal.isEmpty()) {
            // The refusal shows in the dialog, which stays open.
            QVERIFY(dialog->isVisible());
            auto *shown = dialog->findChild<QLabel *>(QStringLiteral("server-address-refusal"));
            QVERIFY(shown->isVisible());
            QCOMPARE(shown->text(), refusal);
            QVERIFY(input->hasError());
            QTest::mouseClick(dialog->findChild<QAbstractButton *>(QStringLiteral("server-cancel")),
                              Qt::LeftButton);
        }
        QTRY_VERIFY(!QApplication::activeModalWidget());
        // Leaves time for a late change or message, so that the rows expecting none are really
        // tested.
        QTest::qWait(30);
        QCOMPARE(*account.serverUrl(), changed ? typed : before);
        QCOMPARE(snack.size(), changed ? 1 : 0);
        if (changed)
            QCOMPARE(snack.first().first().toString(),
                     QStringLiteral("Server changed. Sign in again."));
    }

    // The logo's long press has routes without a pointer: the context-menu key on the screen,
    // and the logo's accessible action.
    void serverDialogOpensWithoutAPointer_data()
    {
        QTest::addColumn<bool>("menuKey");
        QTest::newRow("context-menu key") << true;
        QTest::newRow("accessible action") << false;
    }
    // Both routes must lead to the same dialog as the long press, recognised by its address input.
    void serverDialogOpensWithoutAPointer()
    {
        QFETCH(bool, menuKey);
        SignInRig rig;
        auto *screen = rig.show(new LoginScreen(rig.context()));
        if (menuKey) {
            // What the platform sends for the key: a keyboard context menu to the focus widget.
            auto *submit = rig.find<QWidget>(QStringLiteral("login-submit"));
            // The submit button is deliberately not the logo: Qt passes a context-menu event that
            // a widget ignores on to its parent, so the event has to climb from there to whatever
            // handles it.
            submit->setFocus(Qt::TabFocusReason);
            QContextMenuEvent menu(QContextMenuEvent::Keyboard, submit->rect().center());
            QApplication::sendEvent(submit, &menu);
        } else {
            QAccessibleInterface *spoken =
                QAccessible::queryAccessibleInterface(screen->hero()->mark());
            QVERIFY(spoken && spoken->actionInterface());
            const QString show = QAccessibleActionInterface::showMenuAction();
            // The action must be listed as well as work, since assistive tools offer what is in
            // the list.
            QVERIFY(spoken->actionInterface()->actionNames().contains(show));
            spoken->actionInterface()->doAction(show);
        }
        KitDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = qobject_cast<KitDialog *>(QApplication::activeModalWidget())));
        QVERIFY(dialog->findChild<TextField *>(QStringLiteral("server-address")));
        QTest::mouseClick(dialog->findChild<QAbstractButton *>(QStringLiteral("server-cancel")),
                          Qt::LeftButton);
        QTRY_VERIFY(!QApplication::activeModalWidget());
    }

    // The sign-in error is kept in the account, so one caused on the code page must be visible on
    // the login screen once that page is gone.
    void errorOfASubScreenShowsOnReturn()
    {
        SignInRig rig;
        rig.account.sim.addEmailAccount(AccountRig::email(), AccountRig::password());
        rig.show(new LoginScreen(rig.context()));
        rig.click(QStringLiteral("login-with-code"));
        // The depth counts pages above the root: 1 with the code page open, 0 back on the login
        // screen.
        QTRY_COMPARE(rig.navigator->depth(), 1);
        rig.type(QStringLiteral("login-code-email"), AccountRig::email());
        rig.click(QStringLiteral("login-code-send"));
        // The code stage is built on a turn after the page.
        QTRY_VERIFY(rig.find<QWidget>(QStringLiteral("login-code-code")) &&
                    rig.find<QWidget>(QStringLiteral("login-code-code"))->isVisible());
        // Picks a code that is certain to be wrong. It is "000000" unless the simulator happened
        // to issue just that, in which case it is "111111".
        const bool zeros = rig.account.sim.lastLoginCode(AccountRig::email()) == u"000000";
        rig.type(QStringLiteral("login-code-code"),
                 zeros ? QStringLiteral("111111") : QStringLiteral("000000"));
        rig.click(QStringLiteral("login-code-submit"));
        // The refusal has to be recorded before the page is popped, or there would be nothing to
        // show on return.
        QTRY_VERIFY(rig.account.account->loginError().has_value());
        rig.navigator->pop();
        QTRY_COMPARE(rig.navigator->depth(), 0);
        QCOMPARE(bannerText(rig, QStringLiteral("login-error")),
                 QStringLiteral("Login failed: invalid_code"));
    }

    void brandMarkFallsBackToTheBuiltInIcon()
    {
        BrandMark mark;
        QVERIFY(mark.showsFallback());
        // A local file address must not be accepted as a logo: the built-in icon stays in use.
        mark.setLogoUrl(QStringLiteral("file:///etc/passwd"));
        QVERIFY(mark.showsFallback());
        // The icon must not be blank in the middle: (44, 44) is the centre at a size of 88.
        // `!alpha == 0` is true for a nonzero alpha, as with 255, where `!255` is 0.
        QVERIFY(!BrandMark::builtInIcon(88, 1).toImage().pixelColor(44, 44).alpha() == 0);
    }

    void serverFronts() { QCOMPARE(LoginScreen::serverFrontsList(), ServerFronts::list()); }
};

QTEST_MAIN(TestLoginScreen)
#include "tst_login_screen.moc"
