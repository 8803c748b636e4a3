/*
 * Pins the text rules behind the sign-in screens as Qt Test tables: how typed codes, account
 * numbers and referral codes are filtered, which language code is sent, and which sentence an
 * error code becomes on a given screen. Most checks are a pair of slots, one ending in _data that
 * fills named rows and one without the suffix that Qt Test runs once per row. The rules are called
 * directly with strings, so no screen is built. The state they share is the current
 * AppLocalizations catalogue, which one test sets and clears; tests that need English wording look
 * up a catalogue of their own.
 */
#include "screens/signin/account_number_formatter.h"
#include "screens/signin/code_formatter.h"
#include "screens/signin/referral_code.h"
#include "screens/signin/sign_in_error_text.h"
#include "screens/signin/sign_in_language.h"

#include "l10n/app_localizations.h"
#include "l10n/lookup_app_localizations.h"

#include <QTest>

namespace {
// The caller owns this catalogue and it is not made current, so the expected English sentences do
// not depend on what another test has set.
std::unique_ptr<AppLocalizations> english()
{
    return lookupAppLocalizations(LocaleId::fromString(QStringLiteral("en")));
}
} // namespace

// Qt Test finds the private slots through the meta-object. A slot and its _data partner are tied
// together by name alone, so renaming one means renaming the other, or QFETCH has no row to read.
class TestSignInRules final : public QObject
{
    Q_OBJECT

private slots:
    // The rows fix two rules: whatever is not an ASCII digit is dropped, and the result stops at
    // six. " 12-34 56-78 " first loses its separators to give 12345678, then is cut to 123456.
    void codeFormatter_data()
    {
        // Row values are matched to columns by order and type at run time. Plain literals fit a
        // QString column because QTestData converts them.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("digits") << "123456"
                                << "123456";
        QTest::newRow("short") << "123"
                               << "123";
        QTest::newRow("pasted with spaces and dashes") << " 12-34 56-78 "
                                                       << "123456";
        QTest::newRow("letters") << "a1b2c3"
                                 << "123";
        // The first three characters count as digits in Unicode, so QChar::isDigit() would let
        // them through; expecting just "4" rules that out.
        QTest::newRow("arabic-indic digits") << QString::fromUtf8("١٢٣4") << "4";
        QTest::newRow("empty") << ""
                               << "";
    }
    void codeFormatter()
    {
        // QFETCH declares a local variable and looks its column up by that same name, so name and
        // type must match addColumn.
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QCOMPARE(CodeFormatter::format(typed), shown);
    }

    // Expected form: upper case, base32 characters (A-Z and 2-7), at most eight of them, with a
    // dash between the fourth and the fifth.
    void accountNumberFormatter_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        const auto row = [](const char *name, const char *typed, const char *shown) {
            QTest::newRow(name) << QString::fromUtf8(typed) << QString::fromUtf8(shown);
        };
        row("lower case", "k7m3x2ya", "K7M3-X2YA");
        row("four, no dash", "K7M3", "K7M3");
        // The dash comes with the fifth character, not after the fourth. That is also why "K7M3-"
        // loses its dash: nothing follows it yet.
        row("fifth adds the dash", "K7M3X", "K7M3-X");
        // Without separators this is k7m3x2ya0189. The last four are outside base32, so exactly
        // eight characters remain to be grouped.
        row("pasted", "k7m3 - x2ya - 0189", "K7M3-X2YA");
        // 9 is not a base32 digit: it goes like 0, 1 and 8.
        row("nine", "k7m3x9ya", "K7M3-XYA");
        row("outside base32", "0189", "");
        row("typed dash", "K7M3-", "K7M3");
        // Formatting must be idempotent, so that text which already has its dash can pass through
        // again unchanged.
        row("already formatted", "K7M3-X2YA", "K7M3-X2YA");
        row("too long", "ABCDEFGHIJ", "ABCD-EFGH");
    }
    void accountNumberFormatter()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QCOMPARE(AccountNumberFormatter::format(typed), shown);
    }

    // What is sent is the lower-case language part alone, so script and country fall away. A
    // language outside the contract gives an empty string, not English as a fallback.
    void signInLanguage_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("sent");
        QTest::newRow("english") << "en"
                                 << "en";
        QTest::newRow("with country") << "ru_RU"
                                      << "ru";
        QTest::newRow("chinese script") << "zh_Hans_CN"
                                        << "zh";
        QTest::newRow("persian") << "fa"
                                 << "fa";
        // Kazakh is a language of the interface, but not of the sign-in contract.
        QTest::newRow("kazakh") << "kk"
                                << "";
        QTest::newRow("upper case") << "EN"
                                    << "en";
        QTest::newRow("unknown") << "de"
                                 << "";
        QTest::newRow("none") << ""
                              << "";
    }
    void signInLanguage()
    {
        QFETCH(QString, locale);
        QFETCH(QString, sent);
        // The leading :: is required: inside the class the slot of the same name hides the free
        // function, and the slot takes no arguments.
        QCOMPARE(::signInLanguage(locale), sent);
    }

    void languageOfTheCatalogueInUse_data()
    {
        QTest::addColumn<QString>("catalogue");
        QTest::addColumn<QString>("sent");
        QTest::newRow("english") << "en"
                                 << "en";
        QTest::newRow("persian") << "fa"
                                 << "fa";
        QTest::newRow("kazakh") << "kk"
                                << "";
    }
    // Checks the same mapping when the language comes from the current catalogue instead of a
    // locale string.
    void languageOfTheCatalogueInUse()
    {
        QFETCH(QString, catalogue);
        QFETCH(QString, sent);
        AppLocalizations::setCurrent(std::shared_ptr<AppLocalizations>(
            lookupAppLocalizations(LocaleId::fromString(catalogue))));
        QObject context;
        QCOMPARE(currentSignInLanguage(&context), sent);
        // With no catalogue set the language must come back empty. This also keeps the row's
        // catalogue from staying current for later tests.
        AppLocalizations::setCurrent(nullptr);
        QCOMPARE(currentSignInLanguage(&context), QString());
    }

    // ASCII letters, digits, underscore and dash stay, in their original case; upper-casing
    // belongs to normalized().
    void referralFilter_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("allowed") << "aB3_-x"
                                 << "aB3_-x";
        QTest::newRow("space and plus") << "AB C+D"
                                        << "ABCD";
        // É is dropped, not turned into E, so five characters become four.
        QTest::newRow("accented") << QString::fromUtf8("CAFÉ1") << "CAF1";
    }
    void referralFilter()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QCOMPARE(ReferralCode::filter(typed), kept);
    }

    // The code is optional, so empty and blank text are valid. Otherwise the length must be 4 to
    // 32 inclusive, and the rows sit on both sides of each limit.
    void referralValidity_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("valid");
        QTest::newRow("empty") << "" << true;
        // Three spaces are as long as the refused "ABC", so this passes only if blank text counts
        // as no code.
        QTest::newRow("blank") << "   " << true;
        QTest::newRow("three") << "ABC" << false;
        QTest::newRow("four") << "ABCD" << true;
        QTest::newRow("thirty-two") << QString(32, u'A') << true;
        QTest::newRow("thirty-three") << QString(33, u'A') << false;
    }
    void referralValidity()
    {
        QFETCH(QString, code);
        QFETCH(bool, valid);
        QCOMPARE(ReferralCode::valid(code), valid);
    }

    // At most one decimal is printed, and none when it would be zero: 100.0 / 3 is 33.333... and
    // gives 33.3.
    void referralPercent_data()
    {
        QTest::addColumn<double>("percent");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 15.0 << "15";
        QTest::newRow("half") << 7.5 << "7.5";
        // Guards against stripping zeros too far: 10.0 must give 10, not 1.
        QTest::newRow("ten") << 10.0 << "10";
        QTest::newRow("twelve and a half") << 12.5 << "12.5";
        QTest::newRow("third") << 100.0 / 3 << "33.3";
    }
    void referralPercent()
    {
        QFETCH(double, percent);
        QFETCH(QString, text);
        QCOMPARE(ReferralCode::formatPct(percent), text);
        // Also puts the number into the real sentence. In the expected text arg() replaces %1 and
        // leaves the second percent sign, so 7.5 reads "7.5% off".
        QCOMPARE(english()->referralPreviewDiscount(text),
                 QStringLiteral("Your friend gives you %1% off").arg(text));
    }

    // Outer spaces go and letters become upper case, while dash and underscore stay.
    void referralNormalized()
    {
        QCOMPARE(ReferralCode::normalized(QStringLiteral(" ab-c_d ")), QStringLiteral("AB-C_D"));
    }

    // The wording depends on the screen as well as the code: device_limit_reached is a hint to
    // sign in on login and signup, but the generic "Sign-in failed (...)" on code and passphrase.
    void errorTables_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        const auto add = [](const char *screen, const char *code, const char *message) {
            // The row name is built printf-style, for example "login network_error", so a failure
            // names both the screen and the code.
            QTest::addRow("%s %s", screen, code) << screen << code << QString::fromUtf8(message);
        };
        add("login", "invalid_credentials", "Wrong email or password.");
        add("login", "device_limit_reached",
            "This device already has an account. Sign in to it instead.");
        add("login", "refresh_rejected", "Session expired. Sign in again.");
        add("login", "handoff_expired",
            "This code has expired or was already used. Ask the bot for a new one.");
        add("login", "email_taken", "This email is already registered");
        add("login", "weak_password", "Password must be at least 8 characters");
        // Two codes share one sentence; the loop still gives each its own row and name.
        for (const char *code : {"signup_proof_required", "captcha_required"})
            add("login", code,
                "Sign-up from this build isn't accepted — update the app and try again.");
        for (const char *code : {"signup_proof_failed", "captcha_failed"})
            add("login", code, "The sign-up check failed — update the app and try again.");
        add("login", "server_url_missing", "Server not reachable — check your connection.");
        add("login", "network_error", "Can't reach the server. Check your connection.");
        add("login", "server_error", "Server error. Please try again in a moment.");
        add("login", "unexpected_error", "Something went wrong. Please try again.");
        // Codes without a sentence on this screen end in a fallback that shows the raw code. The
        // code screen does have its own text for invalid_code.
        add("login", "invalid_input", "Login failed: invalid_input");
        add("login", "invalid_code", "Login failed: invalid_code");

        add("code", "invalid_code", "Wrong code. Check it and try again.");
        add("code", "code_exhausted", "This code is no longer valid. Request a new one.");
        add("code", "rate_limited", "Too many attempts. Try again in a few minutes.");
        add("code", "server_url_missing", "Server is not configured");
        add("code", "network_error", "No connection to the server");
        add("code", "server_error", "Server error, please try again later");
        add("code", "device_limit_reached", "Sign-in failed (device_limit_reached)");
        add("code", "unexpected_error", "Sign-in failed (unexpected_error)");

        add("passphrase", "invalid_credentials", "Invalid number or passphrase");
        add("passphrase", "server_url_missing", "Server is not configured");
        add("passphrase", "network_error", "No connection to the server");
        add("passphrase", "server_error", "Server error, please try again later");
        add("passphrase", "device_limit_reached", "Sign-in failed (device_limit_reached)");
        // Falls back here, though the code screen has its own sentence for rate_limited.
        add("passphrase", "rate_limited", "Sign-in failed (rate_limited)");

        add("signup", "server_url_missing", "Server is not configured");
        add("signup", "network_error", "No connection to the server");
        add("signup", "server_error", "Server error, please try again later");
        add("signup", "device_limit_reached",
            "This device already has an account — sign in to it.");
        add("signup", "captcha_required",
            "Sign-up from this build isn't accepted — update the app and try again.");
        add("signup", "signup_proof_failed",
            "The sign-up check failed — update the app and try again.");
        add("signup", "invalid_input", "Failed to create account (invalid_input)");
    }
    // Picks the function for the row's screen. The last branch takes any name not matched before
    // it, so a row for a further screen needs its own branch here.
    void errorTables()
    {
        QFETCH(QString, screen);
        QFETCH(QString, code);
        QFETCH(QString, message);
        const auto l10n = english();
        QString shown;
        if (screen == u"login")
            shown = SignInErrorText::loginScreen(*l10n, code);
        else if (screen == u"code")
            shown = SignInErrorText::loginCodeScreen(*l10n, code);
        else if (screen == u"passphrase")
            shown = SignInErrorText::passphraseLoginScreen(*l10n, code);
        else
            shown = SignInErrorText::passphraseSignupScreen(*l10n, code);
        QCOMPARE(shown, message);
    }
};

// Starts a QCoreApplication without a GUI, so the rules tested here must not need widgets. Since
// the class is declared in a .cpp, its moc output has to be included below it.
QTEST_GUILESS_MAIN(TestSignInRules)
#include "tst_sign_in_rules.moc"
