/*
 * Passes tables of input to the functions behind the account pages and compares the texts, icon
 * names and verdicts they return. There is no simulator and no sign-in; the one widget made is the
 * e-mail dialog, which is filled and read without being shown. The current language is the state
 * the tests share: many rows hold English literals, so initTestCase() applies the default variant
 * first and the Persian test applies it again when done.
 */
#include "support/screenshot.h"

#include "account/account_state_error.h"
#include "account/account_summary.h"
#include "controlplane/api_exception.h"
#include "controlplane/auth_exception.h"
#include "l10n/app_localizations.h"
#include "screens/account/account_screen.h"
#include "screens/account/attach_email_dialog.h"
#include "screens/account/auth_methods_screen.h"
#include "screens/account/session_tile.h"
#include "screens/signin/labeled_field.h"

#include <QTest>

#include <stdexcept>

// The account pages' rules without a window: the sign-in methods summary, the profile title,
// the device kind of a session, the messages of failed method changes and the e-mail form's
// checks.
class TestAccountRules final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ScreenshotVariant{}.apply(); }

    void summary_data()
    {
        QTest::addColumn<bool>("passphrase");
        QTest::addColumn<bool>("password");
        QTest::addColumn<QString>("oauth");
        QTest::addColumn<QString>("expected");
        const auto t = AppLocalizations::current();
        QTest::newRow("none") << false << false << QString() << t->accNoLoginMethods();
        // Only Google has a name of its own; another provider is no method to speak of.
        QTest::newRow("other provider") << false << false << u"apple"_qs << t->accNoLoginMethods();
        QTest::newRow("Google, not google")
            << false << false << u"Google"_qs << t->accNoLoginMethods();
        QTest::newRow("passphrase") << true << false << QString() << u"Linked: passphrase"_qs;
        QTest::newRow("email") << false << true << QString() << u"Linked: email"_qs;
        // All three flags are set at once to fix the order of the names: passphrase, email,
        // Google.
        QTest::newRow("all, in order")
            << true << true << u"google"_qs << u"Linked: passphrase, email, Google"_qs;
        QTest::newRow("email and Google")
            << false << true << u"google"_qs << u"Linked: email, Google"_qs;
    }
    void summary()
    {
        QFETCH(bool, passphrase);
        QFETCH(bool, password);
        QFETCH(QString, oauth);
        QFETCH(QString, expected);
        MeResponse me;
        me.hasPassphrase = passphrase;
        me.hasPassword = password;
        me.oauthProvider = oauth;
        QCOMPARE(AccountScreen::_summariseMethods(me, *AppLocalizations::current()), expected);
        // The two functions differ on purpose of the table: for "apple" the summary says that
        // there is no method, while hasAnyLoginMethod() is true because any non-empty provider
        // counts.
        QCOMPARE(hasAnyLoginMethod(me), passphrase || password || !oauth.isEmpty());
    }

    void summaryInPersian()
    {
        ScreenshotVariant fa;
        fa.language = u"fa"_qs;
        fa.apply();
        const auto t = AppLocalizations::current();
        MeResponse me;
        me.hasPassphrase = true;
        me.hasPassword = true;
        // The method names other than the passphrase are the same in every language.
        QCOMPARE(AccountScreen::_summariseMethods(me, *t),
                 t->accLinkedMethods(t->accPassphrase() + u", email"_qs));
        // The _data functions of the later tests run after this one. Left in Persian, "Account
        // 1234" and the other English literals would no longer match.
        ScreenshotVariant{}.apply();
    }

    void profileTitle_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("expected");
        // Both values are given, so the row shows which one is preferred and not merely that an
        // e-mail is accepted.
        QTest::newRow("e-mail wins")
            << u"ada@example.test"_qs << u"1234"_qs << u"ada@example.test"_qs;
        QTest::newRow("account number") << QString() << u"1234"_qs << u"Account 1234"_qs;
        // With neither value the title is a dash and not an empty string, so the profile has
        // something to show.
        QTest::newRow("nothing known") << QString() << QString() << u"—"_qs;
    }
    void profileTitle()
    {
        QFETCH(QString, email);
        QFETCH(QString, number);
        QFETCH(QString, expected);
        // The leading colons are needed: inside the class the plain name means this test slot,
        // which hides the free function.
        QCOMPARE(::profileTitle(email, number, *AppLocalizations::current()), expected);
    }

    void platformIcon_data()
    {
        QTest::addColumn<QString>("agent");
        QTest::addColumn<QString>("icon");
        // This agent names Linux as well, so the row also fixes that Android is recognised before
        // Linux.
        QTest::newRow("android") << u"Mozilla/5.0 (Linux; Android 14)"_qs << u"phone_android"_qs;
        QTest::newRow("iphone") << u"Tavrin/2 (iPhone; iOS 17)"_qs << u"phone_iphone"_qs;
        // No "iPhone" in the text: "iOS" by itself is enough for the phone icon.
        QTest::newRow("ios alone") << u"Tavrin/2 iOS"_qs << u"phone_iphone"_qs;
        // The tablet is tested before the Mac it also claims to be.
        QTest::newRow("ipad that says mac") << u"Mozilla (iPad; Macintosh)"_qs << u"tablet_mac"_qs;
        // An agent naming both systems, made up to fix the order of the two tests; swapped, they
        // would give laptop_windows.
        QTest::newRow("mac before windows") << u"Mac Windows"_qs << u"laptop_mac"_qs;
        QTest::newRow("windows") << u"Tavrin/1.0 (Windows 11)"_qs << u"laptop_windows"_qs;
        QTest::newRow("linux") << u"Tavrin/1.0 (linux; x86_64)"_qs << u"laptop_chromebook"_qs;
        // An empty agent is valid input and ends at the same icon as one that names no known
        // system.
        QTest::newRow("empty") << QString() << u"devices_other"_qs;
        QTest::newRow("unknown") << u"curl/8"_qs << u"devices_other"_qs;
    }
    void platformIcon()
    {
        QFETCH(QString, agent);
        QFETCH(QString, icon);
        QCOMPARE(SessionTile::_platformIcon(agent), icon);
    }

    void errorText_data()
    {
        // The number chooses the exception type that errorText() builds; the status is used by
        // kinds 0 and 1 only.
        QTest::addColumn<int>("kind"); // 0 API, 1 auth, 2 state, 3 other
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("expected");
        const auto t = AppLocalizations::current();
        // This code and the next have texts of their own, chosen by the message; both carry status
        // 409, so the status could not tell them apart.
        QTest::newRow("last method") << 0 << u"last_auth_method"_qs << 409 << t->amLastAuthMethod();
        QTest::newRow("email taken") << 0 << u"email_taken"_qs << 409 << t->amEmailTaken();
        QTest::newRow("refused token")
            << 1 << u"not_logged_in"_qs << 401 << t->amAuthError(u"not_logged_in"_qs);
        // A state error's message is shown bare, without the "action failed" sentence that wraps
        // the unknown ones.
        QTest::newRow("no server")
            << 2 << u"server_url_missing"_qs << 0 << u"server_url_missing"_qs;
        // The server's body is not shown, only its status.
        QTest::newRow("generic refusal")
            << 0 << u"HTTP 500: {\"error\":\"boom\",\"trace\":\"/srv/app.py line 3\"}"_qs << 500
            << t->amActionFailed(u"HTTP 500"_qs);
        // A code without a text of its own, and not of the "HTTP 500: ..." form, is shown as the
        // exception's whole description, status included.
        QTest::newRow("other code")
            << 0 << u"weird"_qs << 418 << t->amActionFailed(u"ApiException(418): weird"_qs);
        QTest::newRow("no connection")
            << 3 << u"connection refused"_qs << 0 << t->amActionFailed(u"connection refused"_qs);
    }
    void errorText()
    {
        QFETCH(int, kind);
        QFETCH(QString, message);
        QFETCH(int, status);
        QFETCH(QString, expected);
        std::exception_ptr error;
        // The error is handed over as an exception_ptr, so _errorText() has to find out the type
        // itself. The same message can thus give different texts: it depends on the class as well
        // as on the words.
        if (kind == 0)
            error = std::make_exception_ptr(ApiException(message, status));
        else if (kind == 1)
            error = std::make_exception_ptr(AuthException(message, status));
        else if (kind == 2)
            error = std::make_exception_ptr(AccountStateError(message));
        else
            error = std::make_exception_ptr(std::runtime_error(message.toStdString()));
        QCOMPARE(AuthMethodsScreen::_errorText(*AppLocalizations::current(), error), expected);
    }

    void emailForm_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("emailOk");
        QTest::addColumn<bool>("passwordOk");
        QTest::newRow("plain") << u"ada@example.test"_qs << u"12345678"_qs << true << true;
        // The check asks for an "@" and nothing around it, so a lone "@" passes.
        QTest::newRow("any text with @") << u"@"_qs << u"abcdefgh"_qs << true << true;
        QTest::newRow("no @") << u"ada.example.test"_qs << u"12345678"_qs << false << true;
        // One below the limit; together with the rows of eight it fixes the minimum at exactly 8.
        QTest::newRow("7 characters") << u"a@b"_qs << u"1234567"_qs << true << false;
        // Spaces count like other characters, so the password must not be trimmed before it is
        // measured.
        QTest::newRow("8 spaces") << u"a@b"_qs << u"        "_qs << true << true;
        // Counted in UTF-16 code units: four characters outside the BMP make eight.
        QTest::newRow("surrogate pairs") << u"a@b"_qs << u"😀😀😀😀"_qs << true << true;
    }
    void emailForm()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(bool, emailOk);
        QFETCH(bool, passwordOk);
        // The two checks are tested by themselves first, so a wrong rule is told apart from a form
        // that applies it wrongly.
        QCOMPARE(AttachEmailDialog::emailValid(email), emailOk);
        QCOMPARE(AttachEmailDialog::passwordValid(password), passwordOk);
        AttachEmailDialog form;
        // The address is typed with two spaces before it and one after. The result below must
        // equal the bare address, so the form has to trim it.
        form.emailField()->setText(u"  "_qs + email + u" "_qs);
        form.passwordField()->setText(password);
        // One bad field is enough to refuse the form: the row with 7 characters has a good address
        // and still expects false.
        QCOMPARE(form.validate(), emailOk && passwordOk);
        // The result is read only for input that validate() has accepted.
        if (emailOk && passwordOk) {
            QCOMPARE(form.result().email, email);
            // The password comes back exactly as typed; in the row of 8 spaces the result is those
            // 8 spaces.
            QCOMPARE(form.result().password, password);
        }
    }
};

QTEST_MAIN(TestAccountRules)
#include "tst_account_rules.moc"
