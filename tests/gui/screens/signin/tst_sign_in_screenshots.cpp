/*
 * Drives the sign-in screens through their states in different looks, saves a picture of each
 * state and checks the texts on it. A test usually applies its variant first, then builds a
 * SignInRig, shows a screen in it, fills fields by object name and awaits the screen's tasks
 * before each capture. The live switch test turns that order round: it changes the variant under a
 * visible screen and compares the result pixel by pixel with a newly built one. The rig belongs to
 * one test run, while an applied variant outlasts it, so each test applies its own.
 */
#include "sign_in_rig.h"

#include "support/screenshot.h"
#include "support/shown_texts.h"

#include "l10n/app_localizations.h"
#include "screens/signin/login_code_screen.h"
#include "screens/signin/login_hero.h"
#include "screens/signin/login_screen.h"
#include "screens/signin/passphrase_login_screen.h"
#include "screens/signin/passphrase_signup_screen.h"
#include "screens/signin/referral_code_field.h"
#include "widgets/kit_dialog.h"
#include "widgets/text_field.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPointer>

namespace {
// Stands in for a user typing: the text is set first and textEdited is then emitted by hand, so
// handlers of that signal run and already find the new text in the field.
void typeInto(SignInRig &rig, const QString &name, const QString &text)
{
    auto *input = rig.find<TextField>(name);
    // On a missing field QVERIFY2 records the failure and returns from this helper only; the
    // calling test carries on.
    QVERIFY2(input, qPrintable(name));
    input->setText(text);
    emit input->textEdited(text);
}

} // namespace

class TestSignInScreenshots final : public QObject
{
    Q_OBJECT

private slots:
    // The sign-in screen switched from English while shown looks exactly like one started in
    // the new look, its input kept.
    void liveSwitchMatchesAFreshStart_data()
    {
        QTest::addColumn<ScreenshotVariant>("variant");
        // Persian is written right to left, so a switch from English has to mirror the layout as
        // well as replace the texts.
        QTest::newRow("light-fa") << ScreenshotVariant{ThemeBrightness::light, u"fa"_qs, false};
        QTest::newRow("dark-fa") << ScreenshotVariant{ThemeBrightness::dark, u"fa"_qs, false};
    }
    void liveSwitchMatchesAFreshStart()
    {
        QFETCH(ScreenshotVariant, variant);
        // A caret that blinks would differ between two pictures.
        QApplication::setCursorFlashTime(0);
        // Begins from the default look, whatever an earlier row or test applied.
        ScreenshotVariant{}.apply();
        SignInRig rig;
        QPointer<LoginScreen> screen = rig.show(new LoginScreen(rig.context()));
        screen->setFocus(); // the e-mail field, as the gate gives it
        typeInto(rig, QStringLiteral("login-email"), AccountRig::email());
        Screenshots::settle(50);
        variant.apply();
        Screenshots::settle(50);
        // The switch must update the screen in place. Had it been destroyed and rebuilt, the
        // QPointer would now be null.
        QVERIFY(screen);
        QCOMPARE(rig.find<TextField>(QStringLiteral("login-email"))->text(), AccountRig::email());
        const QImage live = rig.window.grab().toImage();
        Screenshots::save(live, QStringLiteral("login-live"), variant.suffix());

        auto *started = new LoginScreen(rig.context());
        // The new screen becomes the root before the old one is deleted, so the navigator is not
        // left without a root. Deleting the old one also leaves a single field named login-email
        // for typeInto to find.
        rig.navigator->setRoot(started);
        delete screen;
        // Focus, text and settling repeat the steps of the first picture, because a difference in
        // any of them could show up as differing pixels.
        started->setFocus();
        typeInto(rig, QStringLiteral("login-email"), AccountRig::email());
        Screenshots::settle(50);
        const QImage fresh = rig.window.grab().toImage();
        Screenshots::save(fresh, QStringLiteral("login-fresh"), variant.suffix());
        // Both pictures are already saved at this point, so a failure leaves them to look at. The
        // message gives the number of differing pixels and the rectangle around them.
        const QRect area = Screenshots::differingArea(live, fresh);
        QVERIFY2(area.isEmpty(), qPrintable(QStringLiteral("%1 pixels differ in %2,%3 %4x%5")
                                                .arg(Screenshots::differingPixels(live, fresh))
                                                .arg(area.x())
                                                .arg(area.y())
                                                .arg(area.width())
                                                .arg(area.height())));
        // Puts the default look back so that the Persian one does not carry over into the next
        // test.
        ScreenshotVariant{}.apply();
    }

    // One row per variant, named after its suffix. The code, passphrase login and passphrase
    // sign-up tests call this for their own rows, so a change here reaches them too.
    void loginScreen_data()
    {
        QTest::addColumn<ScreenshotVariant>("variant");
        for (const ScreenshotVariant &v : Screenshots::variants())
            QTest::newRow(qPrintable(v.suffix())) << v;
    }
    // Takes one screen through three states in turn: plain sign-in, refused sign-in, and sign-up
    // with a referral discount.
    void loginScreen()
    {
        QFETCH(ScreenshotVariant, variant);
        variant.apply();
        // Read after apply(), so the expected texts are in the variant's language.
        const auto l10n = AppLocalizations::current();
        SignInRig rig;
        auto *screen = rig.show(new LoginScreen(rig.context()));
        QVERIFY(
            !Screenshots::capture(rig.window, QStringLiteral("login-signin"), variant).isEmpty());
        verifyShownTexts(rig.window, {l10n->lgSignIn(), l10n->tabSignUp(), l10n->lgOtherWays()});

        // A refused sign-in shows the banner.
        rig.account.sim.addEmailAccount(AccountRig::email(), AccountRig::password());
        typeInto(rig, QStringLiteral("login-email"), AccountRig::email());
        typeInto(rig, QStringLiteral("login-password"), QStringLiteral("not the password"));
        // The account exists, so the wrong password is what gets refused. Awaiting the task makes
        // sure the answer is in before the picture is taken.
        awaitTask(screen->submit());
        QVERIFY(
            !Screenshots::capture(rig.window, QStringLiteral("login-error"), variant).isEmpty());
        verifyShownTexts(rig.window, {l10n->errInvalidCredentials()});

        ReferralPreview preview;
        // The two fields state the same discount: 1500 basis points are 15 percent, shown as "15"
        // in the text checked below.
        preview.discountBps = 1500;
        preview.discountPct = 15;
        rig.previews[QStringLiteral("SPRING24")] = preview;
        screen->setCurrentTab(1);
        // The preview is stored under SPRING24 but typed in lower case, so finding it relies on
        // the upper-casing that ReferralCode::normalized does.
        screen->referralField()->setText(QStringLiteral("spring24"));
        // The discount arrives later through the event loop; QTRY_VERIFY keeps processing events
        // until the text is there or the wait times out.
        QTRY_VERIFY(!screen->referralField()->discountText().isEmpty());
        QVERIFY(
            !Screenshots::capture(rig.window, QStringLiteral("login-signup"), variant).isEmpty());
        verifyShownTexts(rig.window, {l10n->signUpEmailButton(),
                                      l10n->referralPreviewDiscount(QStringLiteral("15"))});
    }

    void serverDialog_data()
    {
        QTest::addColumn<ScreenshotVariant>("variant");
        for (const ScreenshotVariant &v : Screenshots::variants(false))
            QTest::newRow(qPrintable(v.suffix())) << v;
    }
    void serverDialog()
    {
        QFETCH(ScreenshotVariant, variant);
        variant.apply();
        SignInRig rig;
        auto *screen = rig.show(new LoginScreen(rig.context()));
        rig.window.resize(variant.size());
        // The task stays unfinished while the dialog is open. It is kept and awaited after
        // reject(), since awaiting it here would wait for a dialog nobody closes.
        auto task = screen->hero()->showServerDialog();
        // The dialog is reached as the active modal widget, so it must already be open when
        // showServerDialog() returns. The cast gives null if nothing, or another kind of widget,
        // is active.
        auto *dialog = qobject_cast<KitDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        Screenshots::settle(20);
        QVERIFY(
            !Screenshots::grab(*dialog, QStringLiteral("login-server-dialog"), variant).isEmpty());
        QVERIFY2(Screenshots::clippedTexts(dialog).isEmpty(),
                 qPrintable(Screenshots::clippedTexts(dialog).join(u'\n')));

        // A refused address: the reason shows under the field, clear of it.
        auto *input = dialog->findChild<QLineEdit *>(QStringLiteral("server-address"));
        // U+202E is the right-to-left override: it reverses how the characters after it are
        // displayed, so the address would not read the way it is stored. The dialog is expected to
        // refuse it.
        input->setText(QString::fromUtf8("https://cp.example.test/\u202Eipa/"));
        // The click is handled before mouseClick returns, so the refusal must be visible straight
        // away, without a wait.
        QTest::mouseClick(dialog->findChild<QAbstractButton *>(QStringLiteral("server-save")),
                          Qt::LeftButton);
        auto *refusal = dialog->findChild<QWidget *>(QStringLiteral("server-address-refusal"));
        QVERIFY(refusal && refusal->isVisible());
        Screenshots::settle(20);
        QVERIFY(!Screenshots::grab(*dialog, QStringLiteral("login-server-dialog-refused"), variant)
                     .isEmpty());
        // Field and reason may have different parents, so both are mapped to dialog coordinates
        // before comparing. Rectangles that merely touch do not count as intersecting.
        const QRect field(input->mapTo(dialog, QPoint()), input->size());
        const QRect reason(refusal->mapTo(dialog, QPoint()), refusal->size());
        QVERIFY2(!field.intersects(reason), "the refusal overlaps the field");
        QVERIFY2(Screenshots::clippedTexts(dialog).isEmpty(),
                 qPrintable(Screenshots::clippedTexts(dialog).join(u'\n')));
        // Closing the dialog is what lets the pending task end; the task is then moved into
        // awaitTask.
        dialog->reject();
        awaitTask(std::move(task));
    }

    void codeScreen_data() { loginScreen_data(); }
    // Covers both steps of one screen: asking for a code by e-mail, then entering it. The account
    // is added first so that the request has someone to send to.
    void codeScreen()
    {
        QFETCH(ScreenshotVariant, variant);
        variant.apply();
        const auto l10n = AppLocalizations::current();
        SignInRig rig;
        rig.account.sim.addEmailAccount(AccountRig::email(), AccountRig::password());
        auto *screen = rig.show(new LoginCodeScreen(rig.context()));
        QVERIFY(!Screenshots::capture(rig.window, QStringLiteral("login-code-email"), variant)
                     .isEmpty());
        verifyShownTexts(rig.window, {l10n->lcTitle(), l10n->lcSendCode()});
        typeInto(rig, QStringLiteral("login-code-email"), AccountRig::email());
        awaitTask(screen->requestCode());
        QVERIFY(screen->codeSent());
        // Four digits are fewer than the six CodeFormatter lets through, so the picture shows a
        // code still being entered.
        typeInto(rig, QStringLiteral("login-code-code"), QStringLiteral("1234"));
        QVERIFY(!Screenshots::capture(rig.window, QStringLiteral("login-code-code"), variant)
                     .isEmpty());
        verifyShownTexts(rig.window, {l10n->lcSignIn(), l10n->lcResend(), l10n->lcChangeEmail()});
    }

    void passphraseLogin_data() { loginScreen_data(); }
    void passphraseLogin()
    {
        QFETCH(ScreenshotVariant, variant);
        variant.apply();
        const auto l10n = AppLocalizations::current();
        SignInRig rig;
        rig.show(new PassphraseLoginScreen(rig.context()));
        // Already in the form AccountNumberFormatter produces, so formatting would leave it
        // unchanged.
        typeInto(rig, QStringLiteral("passphrase-login-number"), QStringLiteral("K7M3-X2YA"));
        QVERIFY(!Screenshots::capture(rig.window, QStringLiteral("passphrase-login"), variant)
                     .isEmpty());
        verifyShownTexts(rig.window, {l10n->pliTitle(), l10n->pliSignIn()});
    }

    void passphraseSignup_data() { loginScreen_data(); }
    void passphraseSignup()
    {
        QFETCH(ScreenshotVariant, variant);
        variant.apply();
        const auto l10n = AppLocalizations::current();
        SignInRig rig;
        // A trial was taken on this device before.
        awaitTask(rig.account.account->passphraseSignup(QStringLiteral("en"), QString()));
        // Signing out makes room for a second sign-up, while the trial stays used. Both steps must
        // come before generate(), because the withheld-trial title checked at the end depends on
        // them.
        awaitTask(rig.account.account->logout());
        auto *screen = rig.show(new PassphraseSignupScreen(rig.context()));
        QVERIFY(
            !Screenshots::capture(rig.window, QStringLiteral("passphrase-signup-intro"), variant)
                 .isEmpty());
        verifyShownTexts(rig.window, {l10n->psuIntroTitle(), l10n->psuGenerate()});
        awaitTask(screen->generate());
        // Stops here if no credentials were made, before a picture is taken of a page without
        // them.
        QVERIFY(screen->result());
        QVERIFY(!Screenshots::capture(rig.window, QStringLiteral("passphrase-signup-credentials"),
                                      variant)
                     .isEmpty());
        verifyShownTexts(rig.window, {l10n->psuSaveHeadline(), l10n->passphraseCopyBoth(),
                                      l10n->trialWithheldTitle()});
    }
};

// Widgets need a QApplication, which QTEST_MAIN creates, so a usable Qt platform plugin must be
// present when this runs.
QTEST_MAIN(TestSignInScreenshots)
#include "tst_sign_in_screenshots.moc"
