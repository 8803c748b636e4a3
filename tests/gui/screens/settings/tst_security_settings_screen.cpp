/*
 * Plays the security settings screen with real clicks and keys: turning the lock on and off,
 * changing the PIN, choosing a policy and the biometric switches. Each test builds its own rig,
 * sets the lock up directly through awaitTask() where it needs a PIN, and only then shows the
 * screen. Clicks start work that ends later, so results are polled with the QTRY macros before
 * anything that depends on them is checked. Outcomes are read from the lock, the stored values and
 * the navigator as well as from the widgets.
 */
#include "security_rig.h"

#include "app/apply_language.h"
#include "l10n/app_localizations.h"
#include "screens/lock/pin_prompt_dialog.h"
#include "screens/settings/pin_setup_screen.h"
#include "screens/settings/policy_tile.h"
#include "screens/settings/security_settings_screen.h"
#include "widgets/bottom_sheet.h"
#include "widgets/label.h"
#include "widgets/list_tile.h"
#include "widgets/switch.h"
#include "widgets/text_field.h"

#include <QLabel>
#include <QSignalSpy>

namespace {
// Waits for the set-up page to become the navigator's current page, running the event loop
// meanwhile. Gives null if it does not come within the default time, so the result is checked
// before use, by the test or by choosePin().
PinSetupScreen *setupPage(SecurityRig &rig)
{
    PinSetupScreen *page = nullptr;
    QTest::qWaitFor([&] {
        page = qobject_cast<PinSetupScreen *>(rig.navigator->currentPage());
        return page != nullptr;
    });
    return page;
}

// Types `first` and Next, then `second` and Save on the set-up page.
void choosePin(PinSetupScreen *page, const QString &first, const QString &second)
{
    // A failing check macro in a helper returns from the helper only: the test is marked as
    // failed, but its next lines still run.
    QVERIFY(page);
    QTest::keyClicks(page->field(), first);
    SecurityRig::press(page, QStringLiteral("pin-setup-button"));
    // The same button serves as Next and as Save, so the second entry may be typed only once the
    // page has moved on. A refused first entry stops here.
    QCOMPARE(page->step(), PinSetupFlow::Step::confirm);
    QTest::keyClicks(page->field(), second);
    SecurityRig::press(page, QStringLiteral("pin-setup-button"));
}

// Answers the PIN prompt with `pin` and Next.
void answerPrompt(const QString &pin)
{
    KitDialog *dialog = SecurityRig::dialog();
    QVERIFY(dialog);
    auto *field = dialog->findChild<TextField *>(QStringLiteral("pin-prompt-field"));
    QVERIFY(field);
    // Starts from an empty field, so that a refused "123" cannot run into the next answer and
    // become "1239999".
    field->clear();
    QTest::keyClicks(field, pin);
    SecurityRig::press(dialog, QStringLiteral("pin-prompt-next"));
}

// False both for a widget that does not exist and for one that is hidden. isVisible() also needs
// each parent to be shown, so this works only after the rig has shown its screen.
bool visible(SecurityRig &rig, const QString &name)
{
    auto *w = rig.window.findChild<QWidget *>(name);
    return w && w->isVisible();
}
} // namespace

class TestSecuritySettingsScreen final : public QObject
{
    Q_OBJECT

private slots:
    // The tests compare English texts, so the language is fixed once before the first of them.
    void initTestCase() { applyLanguage(QStringLiteral("en")); }

    void turningTheLockOn()
    {
        SecurityRig rig;
        auto *screen = rig.show(new SecuritySettingsScreen(rig.lock));
        QVERIFY(!visible(rig, QStringLiteral("security-change-pin")));
        QVERIFY(visible(rig, QStringLiteral("security-connect-card")));
        // Attached before the click, since a spy records only what is emitted after it is created.
        QSignalSpy snacks(rig.snacks, &SnackBarHost::messageShown);
        QTest::mouseClick(screen->lockSwitch(), Qt::LeftButton);
        // The switch shows the holder until a PIN is stored.
        QVERIFY(!screen->lockSwitch()->isChecked());
        PinSetupScreen *page = setupPage(rig);
        QVERIFY(page);

        // A letter is refused with the format error.
        QTest::keyClicks(page->field(), QStringLiteral("12a4"));
        // The refused entry leaves the page on its first step, which choosePin() below relies on.
        SecurityRig::press(page, QStringLiteral("pin-setup-button"));
        QCOMPARE(page->errorText(), QStringLiteral("PIN must be 4–6 digits."));
        page->field()->clear();

        choosePin(page, QStringLiteral("2468"), QStringLiteral("2469"));
        QCOMPARE(page->errorText(), QStringLiteral("PINs don't match. Try again."));
        QCOMPARE(page->step(), PinSetupFlow::Step::confirm);
        // The mismatch empties the field, so the right PIN can be typed straight away without
        // clearing it.
        QVERIFY(page->field()->text().isEmpty());
        // Only the second entry is repeated; 2468 from the first step still counts. Return is used
        // in place of the button, so both ways of saving are covered.
        QTest::keyClicks(page->field(), QStringLiteral("2468"));
        QTest::keyClick(page->field(), Qt::Key_Return);

        // Saving ends after the key press returns, so the stored PIN and the closed page are
        // waited for before the switch is read.
        QTRY_VERIFY(rig.lock.hasPin());
        QTRY_COMPARE(rig.navigator->depth(), 0);
        QVERIFY(screen->lockSwitch()->isChecked());
        QTRY_COMPARE(snacks.size(), 1);
        QCOMPARE(snacks.first().first().toString(), QStringLiteral("App lock enabled"));
        // hasPin() tells only that some PIN is stored; unlocking proves that it is 2468 and not
        // the mistyped 2469.
        QVERIFY(awaitTask(rig.lock.tryUnlockWithPin(QStringLiteral("2468"))));
        QTRY_VERIFY(visible(rig, QStringLiteral("security-change-pin")));
        QVERIFY(visible(rig, QStringLiteral("security-no-recovery")));
    }

    void leavingTheSetUpPageStoresNothing()
    {
        SecurityRig rig;
        auto *screen = rig.show(new SecuritySettingsScreen(rig.lock));
        QTest::mouseClick(screen->lockSwitch(), Qt::LeftButton);
        PinSetupScreen *page = setupPage(rig);
        QVERIFY(page);
        SecurityRig::press(page, QStringLiteral("back_button"));
        QTRY_COMPARE(rig.navigator->depth(), 0);
        // Gives a late write time to happen. Without the wait, the checks below could pass just
        // before a PIN was stored.
        QTest::qWait(20);
        QVERIFY(!rig.lock.hasPin());
        QVERIFY(!screen->lockSwitch()->isChecked());
        // Looks into the secret store itself, in case something was written that the lock does not
        // report.
        QVERIFY(!rig.secrets.contains(QStringLiteral("lock_pin_hash")));
    }

    void changingThePinAsksForTheCurrentOne()
    {
        SecurityRig rig;
        QVERIFY(awaitTask(rig.lock.setPin(QStringLiteral("1111"))));
        auto *screen = rig.show(new SecuritySettingsScreen(rig.lock));
        QSignalSpy snacks(rig.snacks, &SnackBarHost::messageShown);
        auto *change = rig.window.findChild<ListTile *>(QStringLiteral("security-change-pin"));
        QTest::mouseClick(change, Qt::LeftButton);

        // Three digits: the format error, the holder is not asked.
        answerPrompt(QStringLiteral("123"));
        // The refused answer keeps the dialog open, so the error label found here is still the
        // right one when it is read again after the next answer.
        KitDialog *dialog = SecurityRig::dialog();
        auto *error = dialog->findChild<QLabel *>(QStringLiteral("pin-prompt-error"));
        QCOMPARE(error->text(), QStringLiteral("PIN must be 4–6 digits."));
        // A wrong PIN empties the field and may be tried again.
        answerPrompt(QStringLiteral("9999"));
        // Polled, since this answer is checked by the lock, whereas the format error above is
        // there at once.
        QTRY_COMPARE(error->text(), QStringLiteral("Wrong PIN"));
        QVERIFY(
            dialog->findChild<TextField *>(QStringLiteral("pin-prompt-field"))->text().isEmpty());
        // Depth 0 means the set-up page has not opened: a wrong PIN must not lead on to choosing a
        // new one.
        QCOMPARE(rig.navigator->depth(), 0);
        answerPrompt(QStringLiteral("1111"));

        PinSetupScreen *page = setupPage(rig);
        // Six digits, the longest length allowed, where the old PIN has four.
        choosePin(page, QStringLiteral("222222"), QStringLiteral("222222"));
        QTRY_COMPARE(snacks.size(), 1);
        QCOMPARE(snacks.first().first().toString(), QStringLiteral("PIN updated"));
        // The old PIN must fail and the new one work; checking only the new one would miss an old
        // PIN that still unlocks.
        QVERIFY(!awaitTask(rig.lock.tryUnlockWithPin(QStringLiteral("1111"))));
        QVERIFY(awaitTask(rig.lock.tryUnlockWithPin(QStringLiteral("222222"))));
        Q_UNUSED(screen);
    }

    void cancellingThePinPromptChangesNothing()
    {
        SecurityRig rig;
        QVERIFY(awaitTask(rig.lock.setPin(QStringLiteral("1111"))));
        rig.show(new SecuritySettingsScreen(rig.lock));
        QTest::mouseClick(rig.window.findChild<ListTile *>(QStringLiteral("security-change-pin")),
                          Qt::LeftButton);
        SecurityRig::press(SecurityRig::dialog(), QStringLiteral("pin-prompt-cancel"));
        QTRY_VERIFY(!QApplication::activeModalWidget());
        // Leaves time for a set-up page that should not come, so that depth 0 below means more
        // than "not yet".
        QTest::qWait(20);
        QCOMPARE(rig.navigator->depth(), 0);
        QVERIFY(awaitTask(rig.lock.tryUnlockWithPin(QStringLiteral("1111"))));
    }

    void disablingTheLock_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<bool>("removed");
        QTest::newRow("cancel the dialog") << false << "" << false;
        // An empty PIN tells the test to cancel the prompt instead of answering it.
        QTest::newRow("confirm, then cancel the PIN") << true << "" << false;
        QTest::newRow("confirm with the PIN") << true << "1111" << true;
    }
    void disablingTheLock()
    {
        QFETCH(bool, confirm);
        QFETCH(QString, pin);
        QFETCH(bool, removed);
        SecurityRig rig;
        QVERIFY(awaitTask(rig.lock.setPin(QStringLiteral("1111"))));
        // A new lock starts with the immediate policy, so a different one is set to make a reset
        // visible at the end.
        awaitTask(rig.lock.setPolicy(LockPolicy::after15m));
        auto *screen = rig.show(new SecuritySettingsScreen(rig.lock));
        QTest::mouseClick(screen->lockSwitch(), Qt::LeftButton);
        // The click alone must not move the switch: it stays on while the question is open, since
        // the PIN is still stored.
        QVERIFY(screen->lockSwitch()->isChecked());
        KitDialog *question = SecurityRig::dialog();
        QCOMPARE(question->windowTitle(), QStringLiteral("Disable app lock?"));
        SecurityRig::press(question, confirm ? QStringLiteral("security-disable-confirm")
                                             : QStringLiteral("security-disable-cancel"));
        if (confirm) {
            // The PIN prompt follows the question. Waiting for a dialog other than the question
            // keeps the next press from going to the one that is closing.
            QTRY_VERIFY(SecurityRig::dialog() && SecurityRig::dialog() != question);
            if (pin.isEmpty())
                SecurityRig::press(SecurityRig::dialog(), QStringLiteral("pin-prompt-cancel"));
            else
                answerPrompt(pin);
        }
        QTRY_VERIFY(!QApplication::activeModalWidget());
        // The removal may end a little after the dialogs close. In the two rows that keep the
        // lock, this holds at once.
        QTRY_COMPARE(rig.lock.hasPin(), !removed);
        QCOMPARE(screen->lockSwitch()->isChecked(), !removed);
        // The policy survives removing the lock.
        QCOMPARE(rig.lock.policy(), LockPolicy::after15m);
    }

    void policySheet_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<int>("policy");
        // The short name does double duty: "5m" completes the widget name "security-policy-5m" and
        // is also the value expected in the preferences.
        QTest::newRow("five minutes") << "5m" << int(LockPolicy::after5m);
        QTest::newRow("the one already chosen") << "immediate" << int(LockPolicy::immediate);
    }
    void policySheet()
    {
        QFETCH(QString, row);
        QFETCH(int, policy);
        SecurityRig rig;
        QVERIFY(awaitTask(rig.lock.setPin(QStringLiteral("1111"))));
        rig.show(new SecuritySettingsScreen(rig.lock));
        auto *tile = rig.window.findChild<PolicyTile *>();
        QCOMPARE(tile->findChild<QLabel *>(QStringLiteral("security-policy-value"))->text(),
                 QStringLiteral("Immediately on background"));
        QTest::mouseClick(tile->tile(), Qt::LeftButton);
        ListTile *choice = nullptr;
        // Looks the row up again on each try and keeps it in the variable once found, because the
        // sheet's rows may not exist right after the click.
        QTRY_VERIFY((choice = rig.window.findChild<ListTile *>(u"security-policy-"_qs + row)));
        QTest::mouseClick(choice, Qt::LeftButton);
        // The sheet must be gone before the policy is read, since the choice is applied by then.
        QTRY_VERIFY(!rig.window.findChild<BottomSheet *>());
        QCOMPARE(int(rig.lock.policy()), policy);
        // Chosen again, it is stored again.
        QCOMPARE(rig.prefs.value(QStringLiteral("lock_policy")).toString(), row);
        QCOMPARE(tile->findChild<QLabel *>(QStringLiteral("security-policy-value"))->text(),
                 PolicyTile::labelFor(LockPolicy(policy)));
    }

    void biometricRows_data()
    {
        QTest::addColumn<bool>("available");
        QTest::newRow("verification set up") << true;
        QTest::newRow("no verification") << false;
    }
    void biometricRows()
    {
        QFETCH(bool, available);
        SecurityRig rig;
        // Set before the screen is built, so the rows find this answer whenever they ask for it.
        rig.auth.canCheck = available;
        // A PIN is stored for both cases, so a disabled switch can only come from the missing
        // verification and not from the lock being off.
        QVERIFY(awaitTask(rig.lock.setPin(QStringLiteral("1111"))));
        rig.show(new SecuritySettingsScreen(rig.lock));
        for (const char *row : {"security-biometric", "security-connect-biometric"}) {
            const QString name = QString::fromLatin1(row);
            auto *toggle = rig.window.findChild<Switch *>(name + QStringLiteral("-switch"));
            QTRY_COMPARE(toggle->isEnabled(), available);
            // The name belongs to an outer widget, and the list tile with the subtitle sits inside
            // it, hence the search in two steps.
            auto *tile = rig.window.findChild<QWidget *>(name)->findChild<ListTile *>();
            if (!available)
                QCOMPARE(tile->subtitleLabel()->text(),
                         QStringLiteral("Not available on this device"));
        }
        if (available) {
            // Only the switch for connecting is turned on here; for the other row the test goes no
            // further than its enabled state.
            QTest::mouseClick(
                rig.window.findChild<Switch *>(QStringLiteral("security-connect-biometric-switch")),
                Qt::LeftButton);
            QTRY_VERIFY(rig.lock.requireBiometricOnConnect());
        }
    }
};

QTEST_MAIN(TestSecuritySettingsScreen)
#include "tst_security_settings_screen.moc"
