/*
 * Takes pictures of the security settings, the policy sheet, the PIN set-up page and the PIN
 * prompt, once for each screenshot variant. Each test applies its variant, builds a fresh rig,
 * brings the screen into the wanted state and checks that the picture is not empty. Most then
 * check the texts shown; the prompt is checked for clipped texts instead. Sheets and prompts run
 * as tasks that stay open during the picture, so those tests close them and then await the task.
 */
#include "security_rig.h"

#include "support/screenshot.h"
#include "support/shown_texts.h"

#include "l10n/app_localizations.h"
#include "screens/settings/pin_setup_screen.h"
#include "screens/settings/policy_tile.h"
#include "screens/settings/security_settings_screen.h"
#include "widgets/text_field.h"

class TestSecurityScreenshots final : public QObject
{
    Q_OBJECT

private slots:
    void securitySettings_data()
    {
        QTest::addColumn<ScreenshotVariant>("variant");
        for (const ScreenshotVariant &v : Screenshots::variants())
            QTest::newRow(qPrintable(v.suffix())) << v;
    }
    void securitySettings()
    {
        QFETCH(ScreenshotVariant, variant);
        variant.apply();
        // Read after the variant is applied, so the expected texts are those of the variant's
        // language.
        const auto l10n = AppLocalizations::current();
        SecurityRig rig;
        rig.show(new SecuritySettingsScreen(rig.lock));
        QVERIFY(
            !Screenshots::capture(rig.window, QStringLiteral("security-off"), variant).isEmpty());
        verifyShownTexts(rig.window, {l10n->lockAppLock(), l10n->biometricConnectTitle()});

        // The screen is already open here, so the second picture also depends on it following the
        // lock's changes while shown.
        QVERIFY(awaitTask(rig.lock.setPin(QStringLiteral("1234"))));
        awaitTask(rig.lock.setPolicy(LockPolicy::after5m));
        QVERIFY(
            !Screenshots::capture(rig.window, QStringLiteral("security-on"), variant).isEmpty());
        verifyShownTexts(rig.window, {l10n->lockChangePin(), l10n->lockBiometric(),
                                      l10n->lockPolicy(), l10n->lockPolicy5m()});
    }

    void policySheet_data()
    {
        QTest::addColumn<ScreenshotVariant>("variant");
        for (const ScreenshotVariant &v : Screenshots::variants(false))
            QTest::newRow(qPrintable(v.suffix())) << v;
    }
    void policySheet()
    {
        QFETCH(ScreenshotVariant, variant);
        variant.apply();
        SecurityRig rig;
        // A PIN is stored before the screen is built, so the screen opens with the lock on.
        QVERIFY(awaitTask(rig.lock.setPin(QStringLiteral("1234"))));
        rig.show(new SecuritySettingsScreen(rig.lock));
        rig.window.resize(variant.size());
        auto *tile = rig.window.findChild<PolicyTile *>();
        // The task is kept, not awaited: it belongs to the open sheet, and waiting here would
        // block before the picture is taken.
        auto task = tile->choose();
        Screenshots::settle(60);
        QVERIFY(!Screenshots::grab(rig.window, QStringLiteral("security-policy-sheet"), variant)
                     .isEmpty());
        verifyShownTexts(rig.window, {PolicyTile::labelFor(LockPolicy::onStartupOnly)});
        // The key goes to the widget with the focus, or to the window when none has it. Escape
        // dismisses the sheet, which lets the task awaited below come to its end.
        QTest::keyClick(rig.window.focusWidget() ? rig.window.focusWidget() : &rig.window,
                        Qt::Key_Escape);
        awaitTask(std::move(task));
    }

    void pinSetup_data() { securitySettings_data(); }
    void pinSetup()
    {
        QFETCH(ScreenshotVariant, variant);
        variant.apply();
        const auto l10n = AppLocalizations::current();
        SecurityRig rig;
        auto *page = rig.show(new PinSetupScreen);
        // Two digits are too few for a PIN, but nothing is submitted yet, so this picture shows
        // the page while typing.
        QTest::keyClicks(page->field(), QStringLiteral("12"));
        QVERIFY(!Screenshots::capture(rig.window, QStringLiteral("pin-setup-enter"), variant)
                     .isEmpty());
        verifyShownTexts(rig.window,
                         {l10n->lockPinSetTitle(), l10n->lockPinSetHint(), l10n->lockPinNext()});
        // setText() replaces the "12" typed above. Typing would add to it and give "121234", which
        // is six digits and so a valid but different PIN.
        page->field()->setText(QStringLiteral("1234"));
        page->next();
        // Differs from 1234 in the last digit, so confirm() fails and the page stays on its second
        // step with the mismatch text.
        page->field()->setText(QStringLiteral("1235"));
        page->confirm();
        QVERIFY(!Screenshots::capture(rig.window, QStringLiteral("pin-setup-confirm"), variant)
                     .isEmpty());
        verifyShownTexts(rig.window, {l10n->lockPinConfirmTitle(), l10n->lockPinConfirmMismatch(),
                                      l10n->save()});
    }

    void pinPrompt_data() { policySheet_data(); }
    void pinPrompt()
    {
        QFETCH(ScreenshotVariant, variant);
        variant.apply();
        SecurityRig rig;
        QVERIFY(awaitTask(rig.lock.setPin(QStringLiteral("1234"))));
        auto *screen = rig.show(new SecuritySettingsScreen(rig.lock));
        rig.window.resize(variant.size());
        auto task = screen->changePin();
        KitDialog *dialog = SecurityRig::dialog();
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        auto *field = dialog->findChild<TextField *>(QStringLiteral("pin-prompt-field"));
        // Next with two digits is refused, so the prompt stays open for the picture.
        QTest::keyClicks(field, QStringLiteral("12"));
        SecurityRig::press(dialog, QStringLiteral("pin-prompt-next"));
        Screenshots::settle(20);
        // Pictures the dialog itself, where the sheet test pictures the rig's window.
        QVERIFY(
            !Screenshots::grab(*dialog, QStringLiteral("security-pin-prompt"), variant).isEmpty());
        QVERIFY2(Screenshots::clippedTexts(dialog).isEmpty(),
                 qPrintable(Screenshots::clippedTexts(dialog).join(u'\n')));
        // Ends the prompt as a cancel, so changePin() can finish before the rig it works on is
        // destroyed.
        dialog->reject();
        awaitTask(std::move(task));
    }
};

QTEST_MAIN(TestSecurityScreenshots)
#include "tst_security_screenshots.moc"
