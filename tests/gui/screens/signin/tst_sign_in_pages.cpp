/*
 * Tests the pages opened from the sign-in screen: the e-mailed code, the account number with its
 * passphrase, and the anonymous sign-up. `push` puts a page over an empty root, the test works it
 * by object name, and the results are read from visible labels, the request journal and the
 * navigator's depth, which returns to 0 when a page has closed itself. The error tables break one
 * request, the whole connection or the server address, and check the text each page shows for it.
 */
#include "sign_in_rig.h"

#include "app/apply_language.h"
#include "l10n/app_localizations.h"
#include "screens/signin/login_code_screen.h"
#include "screens/signin/passphrase_login_screen.h"
#include "screens/signin/passphrase_signup_screen.h"
#include "screens/signin/referral_code_field.h"
#include "util/async.h"
#include "widgets/filled_button.h"
#include "widgets/text_field.h"

#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {
// A hidden or missing label reads as empty, so waiting for a text also waits for its label to
// become visible.
QString shownText(SignInRig &rig, const QString &name)
{
    auto *label = rig.find<QLabel>(name);
    return label && label->isVisible() ? label->text() : QString();
}

// Pushes `page` over an empty root, as the sign-in screen does.
template<typename Page>
Page *push(SignInRig &rig, Page *page)
{
    rig.show(new QWidget);
    // The push is not awaited, so the test can go on and use the page while it is open.
    startDetached(rig.navigator->push(page), QStringLiteral("page"));
    return page;
}

// The body is the same for each status, so a difference in the message shown comes from the status
// alone.
void addStatusFault(ControlPlaneSim &sim, const QString &path, int status)
{
    SimFault f;
    f.kind = SimFault::Kind::Status;
    f.path = path;
    f.status = status;
    f.body = R"({"code":"refused"})";
    sim.addFault(f);
}
} // namespace

class TestSignInPages final : public QObject
{
    Q_OBJECT

private slots:
    // The expected messages are English literals, so the language has to be set before the first
    // page is built.
    void initTestCase() { applyLanguage(QStringLiteral("en")); }

    void signInByEmailedCode()
    {
        SignInRig rig;
        ControlPlaneSim &sim = rig.account.sim;
        sim.addEmailAccount(AccountRig::email(), AccountRig::password());
        auto *screen = push(rig, new LoginCodeScreen(rig.context()));
        // The first click is made with an empty address and must be answered by the form itself.
        rig.click(QStringLiteral("login-code-send"));
        QCOMPARE(shownText(rig, QStringLiteral("login-code-email-message")),
                 QStringLiteral("required"));
        rig.type(QStringLiteral("login-code-email"), u" "_qs + AccountRig::email());
        rig.click(QStringLiteral("login-code-send"));
        // The simulator issues a code only once the request is in, so this wait has to come before
        // the code is read.
        QTRY_VERIFY(screen->codeSent());
        QCOMPARE(
            rig.lastBody(QStringLiteral("/v1/auth/login-code/request"))["email"].get<std::string>(),
            AccountRig::email().toStdString());

        // The input rule keeps six digits of whatever is pasted.
        const QString code = sim.lastLoginCode(AccountRig::email());
        QCOMPARE(code.size(), 6);
        // For a code of 482913 this types "482 - 91399". Dropping all but the digits gives
        // 48291399, and the first six of them are the code again.
        rig.type(QStringLiteral("login-code-code"),
                 code.left(3) + u" - "_qs + code.mid(3) + u"99"_qs);
        QCOMPARE(rig.find<TextField>(QStringLiteral("login-code-code"))->text(), code);
        // Enter in the code input has to submit like the button does.
        QTest::keyClick(rig.find<TextField>(QStringLiteral("login-code-code")), Qt::Key_Return);
        QTRY_VERIFY(rig.signedIn());
        // Signed in, the page closes itself.
        QTRY_COMPARE(rig.navigator->depth(), 0);
    }

    // Walks through what can be done after a code was requested: a wrong try, a new code and going
    // back to the address.
    void codeStageActions()
    {
        SignInRig rig;
        ControlPlaneSim &sim = rig.account.sim;
        sim.addEmailAccount(AccountRig::email(), AccountRig::password());
        auto *screen = push(rig, new LoginCodeScreen(rig.context()));
        rig.type(QStringLiteral("login-code-email"), AccountRig::email());
        rig.click(QStringLiteral("login-code-send"));
        QTRY_VERIFY(screen->codeSent());
        // Three digits may be sent; the control plane judges them.
        rig.type(QStringLiteral("login-code-code"), QStringLiteral("123"));
        rig.click(QStringLiteral("login-code-submit"));
        QTRY_COMPARE(shownText(rig, QStringLiteral("login-code-code-error")),
                     QStringLiteral("Wrong code. Check it and try again."));
        QVERIFY(rig.lastBody(QStringLiteral("/v1/auth/login-code/verify"))["code"] == "123");

        // The first request was made by the send button, so resending makes two. The "123" left
        // from the failed try must be cleared, as it can't belong to the new code.
        rig.click(QStringLiteral("login-code-resend"));
        QTRY_COMPARE(sim.journalFor(QStringLiteral("/v1/auth/login-code/request")).size(), 2);
        QTRY_VERIFY(rig.find<TextField>(QStringLiteral("login-code-code"))->text().isEmpty());

        // Going back takes effect at once and keeps the address, so that it can be corrected
        // instead of typed again.
        rig.click(QStringLiteral("login-code-change-email"));
        QVERIFY(!screen->codeSent());
        QCOMPARE(rig.find<TextField>(QStringLiteral("login-code-email"))->text(),
                 AccountRig::email());
    }

    // Being rate limited has a message of its own here, while the tables for the account number
    // and the sign-up expect the general server error for it.
    void codeErrorTable_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("rate limited") << "429"
                                      << "Too many attempts. Try again in a few minutes.";
        QTest::newRow("network error") << "refuse"
                                       << "No connection to the server";
        QTest::newRow("server error") << "500"
                                      << "Server error, please try again later";
        QTest::newRow("server address missing") << "no-server"
                                                << "Server is not configured";
    }
    void codeErrorTable()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        SignInRig rig;
        ControlPlaneSim &sim = rig.account.sim;
        // No account is registered, because each row fails before it would matter.
        if (fault == u"refuse") {
            for (int i = 0; i < sim.listenerCount(); ++i)
                sim.setListenerFault(i, SimListenerFault::Refuse);
        } else if (fault == u"no-server") {
            // Clearing the address once is enough here: the page sits over a plain widget, so no
            // login screen is there to put the built-in address back.
            awaitTask(rig.account.account->setServerUrl(QString()));
        } else {
            addStatusFault(sim, QStringLiteral("/v1/auth/login-code/request"), fault.toInt());
        }
        auto *screen = push(rig, new LoginCodeScreen(rig.context()));
        rig.type(QStringLiteral("login-code-email"), AccountRig::email());
        rig.click(QStringLiteral("login-code-send"));
        QTRY_COMPARE_WITH_TIMEOUT(shownText(rig, QStringLiteral("login-code-email-error")), message,
                                  15000);
        QVERIFY(!screen->codeSent());
    }

    // An account number may be typed in lower case and without hyphens. The input restores the
    // full form, and that form is what must be sent.
    void signInByAccountNumber()
    {
        SignInRig rig;
        const auto anonymous = rig.account.sim.addPassphraseAccount();
        push(rig, new PassphraseLoginScreen(rig.context()));
        QString typed = anonymous.accountNumber.toLower();
        // Takes out the hyphens that the input has to put back by itself.
        typed.remove(u'-');
        rig.type(QStringLiteral("passphrase-login-number"), typed);
        QCOMPARE(rig.find<TextField>(QStringLiteral("passphrase-login-number"))->text(),
                 anonymous.accountNumber);
        rig.type(QStringLiteral("passphrase-login-passphrase"), anonymous.passphrase);
        rig.click(QStringLiteral("passphrase-login-submit"));
        QTRY_VERIFY(rig.signedIn());
        const auto body = rig.lastBody(QStringLiteral("/v1/auth/passphrase/login"));
        QCOMPARE(body["account_number"].get<std::string>(), anonymous.accountNumber.toStdString());
        // A successful sign-in also has to close the page.
        QTRY_COMPARE(rig.navigator->depth(), 0);
    }

    void accountNumberErrorTable_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("invalid credentials") << "wrong"
                                             << "Invalid number or passphrase";
        QTest::newRow("rate limited") << "429"
                                      << "Server error, please try again later";
        QTest::newRow("network error") << "refuse"
                                       << "No connection to the server";
        QTest::newRow("server error") << "500"
                                      << "Server error, please try again later";
        QTest::newRow("server address missing") << "no-server"
                                                << "Server is not configured";
    }
    // The number is valid in each row, and the passphrase is wrong only in the "wrong" row, so any
    // other message comes from the fault.
    void accountNumberErrorTable()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        SignInRig rig;
        ControlPlaneSim &sim = rig.account.sim;
        const auto anonymous = sim.addPassphraseAccount();
        if (fault == u"refuse") {
            for (int i = 0; i < sim.listenerCount(); ++i)
                sim.setListenerFault(i, SimListenerFault::Refuse);
        } else if (fault == u"no-server") {
            awaitTask(rig.account.account->setServerUrl(QString()));
        } else if (fault != u"wrong") {
            addStatusFault(sim, QStringLiteral("/v1/auth/passphrase/login"), fault.toInt());
        }
        push(rig, new PassphraseLoginScreen(rig.context()));
        rig.type(QStringLiteral("passphrase-login-number"), anonymous.accountNumber);
        // A trailing space is part of the passphrase.
        const QString passphrase =
            fault == u"wrong" ? QStringLiteral("wrong words ") : anonymous.passphrase;
        rig.type(QStringLiteral("passphrase-login-passphrase"), passphrase);
        rig.click(QStringLiteral("passphrase-login-submit"));
        QTRY_COMPARE_WITH_TIMEOUT(shownText(rig, QStringLiteral("passphrase-login-error")), message,
                                  15000);
        QVERIFY(!rig.signedIn());
        // Only this row compares the passphrase in the request, because it is the one that ends in
        // a space: "wrong words " must arrive untrimmed.
        if (fault == u"wrong")
            QCOMPARE(rig.lastBody(QStringLiteral("/v1/auth/passphrase/login"))["passphrase"]
                         .get<std::string>(),
                     passphrase.toStdString());
    }

    // Goes through the whole anonymous sign-up in order: a blocked invite code, the generated
    // account, copying and saving it, and leaving the page. The later steps use the result of the
    // earlier ones.
    void anonymousSignUp()
    {
        SignInRig rig;
        QTemporaryDir home;
        // The folder is only named here, not created, and no path is set for Downloads. The
        // temporary directory removes the saved file at the end.
        rig.folders.documentsPath = home.filePath(QStringLiteral("Documents"));
        auto *screen = push(rig, new PassphraseSignupScreen(rig.context()));
        // A 33-character invite code blocks Generate.
        screen->referralField()->setText(QString(33, u'A'));
        rig.click(QStringLiteral("signup-generate"));
        QCOMPARE(shownText(rig, QStringLiteral("signup-referral-code-message")),
                 AppLocalizations::current()->referralCodeInvalidFormat());
        // Waits for a request that must not come, before the journal is checked for being empty.
        QTest::qWait(30);
        QVERIFY(rig.account.sim.journalFor(QStringLiteral("/v1/auth/passphrase/signup")).isEmpty());

        // Four characters are the shortest code allowed. It is sent in upper case, as on the login
        // screen.
        screen->referralField()->setText(QStringLiteral("abcd"));
        rig.click(QStringLiteral("signup-generate"));
        QTRY_VERIFY(screen->result());
        QVERIFY(rig.signedIn());
        QVERIFY(rig.lastBody(QStringLiteral("/v1/auth/passphrase/signup"))["referral_code"] ==
                "ABCD");
        // Keeps a copy to compare with the labels, the clipboard and the file, all of which must
        // agree with it.
        const PassphraseSignupResult result = *screen->result();
        QCOMPARE(shownText(rig, QStringLiteral("signup-account-number-value")),
                 result.accountNumber);
        QCOMPARE(shownText(rig, QStringLiteral("signup-passphrase-value")), result.passphrase);

        // Attached before the first copy, so it sees the three messages of the steps below in the
        // order they were made.
        QSignalSpy snacks(rig.snacks, &SnackBarHost::messageShown);
        rig.click(QStringLiteral("signup-account-number-copy"));
        QCOMPARE(QGuiApplication::clipboard()->text(), result.accountNumber);
        rig.click(QStringLiteral("signup-copy-both"));
        // The clipboard and the saved file must hold the same text, so it is built once and used
        // for both checks.
        const QString body = AppLocalizations::current()->passphraseFileBody(result.accountNumber,
                                                                             result.passphrase);
        QCOMPARE(QGuiApplication::clipboard()->text(), body);

        // No Downloads folder: the file goes to Documents, which is created.
        rig.click(QStringLiteral("signup-save-file"));
        // The account number is part of the file name, so files saved for different accounts don't
        // overwrite each other.
        const QString path = home.filePath(QStringLiteral("Documents/tavrin-account-") +
                                           result.accountNumber + QStringLiteral(".txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), body);
        QTRY_COMPARE(snacks.size(), 3);
        QCOMPARE(snacks.at(0).first().toString(), QStringLiteral("Copied"));
        QCOMPARE(snacks.at(1).first().toString(),
                 QStringLiteral("Account number and passphrase copied"));
        QCOMPARE(snacks.at(2).first().toString(), QStringLiteral("Saved to ") + path);

        // Continue only while the box is ticked.
        auto *proceed = rig.find<FilledButton>(QStringLiteral("signup-continue"));
        // The box is ticked, cleared and ticked again to show that Continue follows it in both
        // directions and doesn't stay enabled after the first tick.
        auto *saved = rig.find<QCheckBox>(QStringLiteral("signup-saved"));
        QVERIFY(!proceed->isEnabled());
        saved->setChecked(true);
        QVERIFY(proceed->isEnabled());
        saved->setChecked(false);
        QVERIFY(!proceed->isEnabled());
        saved->setChecked(true);
        QTest::mouseClick(proceed, Qt::LeftButton);
        QTRY_COMPARE(rig.navigator->depth(), 0);
    }

    void trialCard_data()
    {
        QTest::addColumn<bool>("reused");
        QTest::newRow("first trial on this device") << false;
        QTest::newRow("device used a trial before") << true;
    }
    // Checks that the card about a withheld trial appears exactly when the sign-up result says the
    // trial was not granted, and that it gives the matching reason.
    void trialCard()
    {
        QFETCH(bool, reused);
        SignInRig rig;
        if (reused) {
            // An earlier sign-up on the same rig uses up the device's trial. Logging out
            // afterwards leaves the device known to the simulator but no one signed in.
            awaitTask(rig.account.account->passphraseSignup(QStringLiteral("en"), QString()));
            awaitTask(rig.account.account->logout());
        }
        auto *screen = push(rig, new PassphraseSignupScreen(rig.context()));
        // Called directly and awaited, so the result is ready on the next line without polling.
        awaitTask(screen->generate());
        QVERIFY(screen->result());
        auto *card = rig.find<QWidget>(QStringLiteral("signup-trial-withheld"));
        // A result that says nothing about a trial is not a withheld one, so it must not bring up
        // the card.
        const bool withheld = screen->result()->trial && !screen->result()->trial->granted;
        QCOMPARE(card != nullptr, withheld);
        // A reused device has its own text; any other reason gets the general one.
        if (card)
            QCOMPARE(shownText(rig, QStringLiteral("signup-trial-withheld-body")),
                     screen->result()->trial->reason == u"device_reused"
                         ? AppLocalizations::current()->trialWithheldDeviceReused()
                         : AppLocalizations::current()->trialWithheldGeneric());
        // Without this the test would also pass if the simulator granted the second trial, since
        // no card would then be expected.
        if (reused)
            QVERIFY(card);
    }

    void signUpErrorTable_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("rate limited") << "429"
                                      << "Server error, please try again later";
        QTest::newRow("network error") << "refuse"
                                       << "No connection to the server";
        QTest::newRow("server error") << "500"
                                      << "Server error, please try again later";
        QTest::newRow("server address missing") << "no-server"
                                                << "Server is not configured";
    }
    // Whatever the fault, the page must show its message and hold no result, so that no account
    // number or passphrase is presented for an account that wasn't created.
    void signUpErrorTable()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        SignInRig rig;
        ControlPlaneSim &sim = rig.account.sim;
        if (fault == u"refuse") {
            for (int i = 0; i < sim.listenerCount(); ++i)
                sim.setListenerFault(i, SimListenerFault::Refuse);
        } else if (fault == u"no-server") {
            awaitTask(rig.account.account->setServerUrl(QString()));
        } else {
            addStatusFault(sim, QStringLiteral("/v1/auth/passphrase/signup"), fault.toInt());
        }
        // The page is built after the fault is in place, so the first click on Generate already
        // meets it.
        auto *screen = push(rig, new PassphraseSignupScreen(rig.context()));
        rig.click(QStringLiteral("signup-generate"));
        QTRY_COMPARE_WITH_TIMEOUT(shownText(rig, QStringLiteral("signup-passphrase-error")),
                                  message, 15000);
        QVERIFY(!screen->result());
    }
};

QTEST_MAIN(TestSignInPages)
#include "tst_sign_in_pages.moc"
