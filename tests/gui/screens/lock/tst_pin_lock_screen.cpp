/*
 * Drives the PIN lock screen the way a user does, by clicking its keypad, links and dialog
 * buttons, while a SecurityRig supplies the lock holder and the secret store, clock and biometric
 * prompt that a test can steer. A test sets a PIN, locks, and then builds the screen over that
 * lock. Results are read from both ends: the lock's own state, and the widgets found in the rig's
 * window by object name. Checks, prompts and sign-outs finish through the event loop, so an
 * outcome that may come later is awaited with the QTRY macros, and a short fixed wait stands
 * before the checks that nothing happened.
 */
#include "../settings/security_rig.h"

#include "support/screenshot.h"
#include "support/screenshot_rows.h"
#include "support/shown_texts.h"

#include "app/apply_language.h"
#include "l10n/app_localizations.h"
#include "screens/lock/keypad.h"
#include "screens/lock/pin_lock_screen.h"

#include <QLabel>

#include "util/shared_outcome.h"

using namespace std::chrono_literals;

namespace {
PinLockTimings quick()
{
    // The values are matched to the fields of PinLockTimings by position, so reordering fields of
    // the same type there would shift them here without a compile error.
    return {1ms, 1ms, 20ms, 5ms};
}

// Clicks the keys of `digits`; unless `fast`, each check is answered before the next key.
void press(PinLockScreen &screen, const QString &digits, bool fast = false)
{
    for (const QChar d : digits) {
        QAbstractButton *key = screen.keypad()->digitKey(d.digitValue());
        // A failed check leaves only this helper by default; the calling test then goes on with
        // the digits clicked so far.
        QVERIFY(key);
        QTest::mouseClick(key, Qt::LeftButton);
        // Without this wait the next key could drop a four- or five-digit check that is still
        // running, and its answer would go untested.
        if (!fast)
            QTRY_VERIFY(!screen.state().checking());
    }
}

QString errorText(QWidget &root)
{
    auto *label = root.findChild<QLabel *>(QStringLiteral("pin_lock_error"));
    return label ? label->text() : QStringLiteral("<none>");
}
} // namespace

class TestPinLockScreen final : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test. Expected texts are taken from the current localizations, so
    // the language has to be settled before any screen is built.
    void initTestCase() { applyLanguage(QStringLiteral("en")); }

    void unlocksAtTheLastDigit_data()
    {
        QTest::addColumn<QString>("pin");
        // Four digits is the shortest entry that gets checked and six the longest, so the two rows
        // cover both ends.
        QTest::newRow("4 digits") << "1234";
        QTest::newRow("6 digits") << "123456";
    }
    void unlocksAtTheLastDigit()
    {
        QFETCH(QString, pin);
        SecurityRig rig;
        QVERIFY(awaitTask(rig.lock.setPin(pin)));
        rig.lock.lockNow();
        auto *screen = rig.show(new PinLockScreen(rig.lock, {}, quick()));
        // For "1234" this types "123", which is too short to be checked. For "123456" it types
        // "12345", so the checks at four and five digits both fail and must leave neither a
        // message nor an open lock.
        press(*screen, pin.left(pin.size() - 1));
        QVERIFY(rig.lock.locked());
        QCOMPARE(errorText(rig.window), QString());
        press(*screen, pin.right(1));
        QTRY_VERIFY(!rig.lock.locked());
    }

    void wrongPinOnlyAtSix()
    {
        SecurityRig rig;
        QVERIFY(awaitTask(rig.lock.setPin(QStringLiteral("1234"))));
        rig.lock.lockNow();
        // The nudge lasts long enough to be seen after the check's answer.
        PinLockTimings timings = quick();
        // press() runs the event loop while it waits for the answer, and a nudge of a few
        // milliseconds could be over before shaking() is read below.
        timings.shakeHold = 300ms;
        auto *screen = rig.show(new PinLockScreen(rig.lock, {}, timings));
        // "9876" and "98765" are both checked and refused here, but a longer PIN could still
        // follow, so no message may show yet.
        press(*screen, QStringLiteral("98765"));
        QCOMPARE(errorText(rig.window), QString());
        press(*screen, QStringLiteral("4"));
        QCOMPARE(errorText(rig.window), AppLocalizations::current()->lockWrongPin());
        // The sixth digit ends the attempt: the dots are cleared at once while the message stays.
        QVERIFY(screen->state().entry().isEmpty());
        QVERIFY(screen->state().shaking());
        // The nudge is waited out first, so that the empty entry below can only mean that the
        // keyboard was ignored.
        QTRY_VERIFY(!screen->state().shaking());
        // Typed digits and Escape do nothing.
        QTest::keyClicks(screen, QStringLiteral("1234"));
        QTest::keyClick(screen, Qt::Key_Escape);
        QVERIFY(screen->state().entry().isEmpty() && screen->isVisible() && rig.lock.locked());
    }

    // Typing on while the checks at four and five digits run: nothing waits, nothing is lost,
    // and a dropped check opens nothing even when its entry was the PIN.
    void typingNeverWaitsForShortChecks_data()
    {
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("opens");
        // The checks of "1234" and "12345" are dropped as typing goes on; the one for "123456" is
        // the check that opens the lock.
        QTest::newRow("6-digit PIN typed straight on") << "123456"
                                                       << "123456" << true;
        // "1234" alone would open the lock, but the 5 drops its check. "12345" is then refused,
        // silently because it has only five digits.
        QTest::newRow("the PIN with a digit after it") << "1234"
                                                       << "12345" << false;
    }
    void typingNeverWaitsForShortChecks()
    {
        QFETCH(QString, pin);
        QFETCH(QString, keys);
        QFETCH(bool, opens);
        SecurityRig rig;
        QVERIFY(awaitTask(rig.lock.setPin(pin)));
        rig.lock.lockNow();
        auto *screen = rig.show(new PinLockScreen(rig.lock, {}, quick()));
        // The checks wait for the store until every key is in.
        rig.secrets.holdReads = true;
        // The fast form is required: with the reads held no check can be answered, so waiting
        // after a key would run into the timeout.
        press(*screen, keys, true);
        QCOMPARE(screen->state().entry(), keys);
        rig.secrets.releaseReads();
        QTRY_VERIFY(!screen->state().checking());
        // Read without waiting: by the time checking() turns false the lock must already show the
        // result of the last check.
        QCOMPARE(!rig.lock.locked(), opens);
        QCOMPARE(errorText(rig.window), QString());
    }

    // After five wrong entries the keypad waits, counting down; "Forgot PIN?" stays.
    void tooManyWrongPinsWait()
    {
        const auto l10n = AppLocalizations::current();
        SecurityRig rig;
        QVERIFY(awaitTask(rig.lock.setPin(QStringLiteral("1234"))));
        rig.lock.lockNow();
        auto *screen = rig.show(new PinLockScreen(rig.lock, {}, quick()));
        for (int i = 0; i < 5; ++i) {
            QVERIFY(screen->keypad()->isEnabled());
            // A round is checked at four, five and six digits but counts as one wrong entry, so
            // five rounds give the 5 compared below and not 15.
            press(*screen, QStringLiteral("999999"));
        }
        QCOMPARE(rig.lock.wrongPinEntries(), 5);
        QCOMPARE(errorText(rig.window), l10n->lockRetryIn(QStringLiteral("0:30")));
        QVERIFY(!screen->keypad()->isEnabled());
        QVERIFY(rig.window.findChild<QWidget *>(QStringLiteral("pin_lock_forgot"))->isEnabled());
        // Clicking the key from code, without a mouse event, must not get a digit in either.
        screen->keypad()->digitKey(1)->click();
        QVERIFY(screen->state().entry().isEmpty());

        // This leaves 30'000 - 29'001 = 999 ms, which must still read 0:01, so the countdown
        // rounds up and does not show 0:00 while the keypad is blocked. The next step of 1'000
        // ends 1 ms past the wait.
        rig.clock.advance(29'001);
        QTRY_COMPARE(errorText(rig.window), l10n->lockRetryIn(QStringLiteral("0:01")));
        rig.clock.advance(1'000);
        QTRY_VERIFY(screen->keypad()->isEnabled());
        // The last entry's message is back until the next digit.
        QCOMPARE(errorText(rig.window), l10n->lockWrongPin());
        press(*screen, QStringLiteral("1234"));
        QTRY_VERIFY(!rig.lock.locked());
        // A correct PIN clears the count, so earlier mistakes do not shorten the way to the next
        // wait.
        QCOMPARE(rig.lock.wrongPinEntries(), 0);
    }

    void biometricIsTriedOnce()
    {
        SecurityRig rig;
        QVERIFY(awaitTask(rig.lock.setPin(QStringLiteral("1234"))));
        awaitTask(rig.lock.setBiometricEnabled(true));
        rig.lock.lockNow();
        // The refusal is set before the screen is built, because showing the screen starts the
        // prompt without a key being pressed.
        rig.auth.answer = false;
        auto *screen = rig.show(new PinLockScreen(rig.lock, {}, quick()));
        QTRY_COMPARE(rig.auth.prompts.size(), 1);
        QCOMPARE(rig.auth.prompts.first(), AppLocalizations::current()->lockUnlockReason());
        QAbstractButton *finger = screen->keypad()->biometricKey();
        QVERIFY(finger);
        // The automatic prompt has used up the one try, so the fingerprint key is present but must
        // not ask a second time.
        QTest::mouseClick(finger, Qt::LeftButton);
        // An absent prompt cannot be awaited, so a second one is given a fixed time in which to
        // turn up.
        QTest::qWait(20);
        QCOMPARE(rig.auth.prompts.size(), 1);
        QVERIFY(rig.lock.locked());
        // A refused biometric prompt is not a wrong PIN and leaves no message.
        QCOMPARE(errorText(rig.window), QString());
    }

    void noFingerprintKeyWithoutBiometric()
    {
        SecurityRig rig;
        QVERIFY(awaitTask(rig.lock.setPin(QStringLiteral("1234"))));
        rig.lock.lockNow();
        auto *screen = rig.show(new PinLockScreen(rig.lock, {}, quick()));
        QVERIFY(!screen->keypad()->biometricKey());
        QTest::qWait(20);
        QVERIFY(rig.auth.prompts.isEmpty());
        // "0" stays in the middle column.
        const QRect zero = screen->keypad()->digitKey(0)->geometry();
        const QRect eight = screen->keypad()->digitKey(8)->geometry();
        QCOMPARE(zero.center().x(), eight.center().x());
    }

    void forgotPinSignsOutOnlyWhenConfirmed_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("signsOut");
        QTest::newRow("confirm") << "dialog_confirm" << true;
        QTest::newRow("cancel") << "dialog_cancel" << false;
        // The empty name stands for closing the dialog without using a button; the test calls
        // reject() for it.
        QTest::newRow("closed") << "" << false;
    }
    void forgotPinSignsOutOnlyWhenConfirmed()
    {
        QFETCH(QString, button);
        QFETCH(bool, signsOut);
        SecurityRig rig;
        QVERIFY(awaitTask(rig.lock.setPin(QStringLiteral("1234"))));
        rig.lock.lockNow();
        int signOuts = 0;
        // Plays the app's sign-out. Resetting the lock removes the PIN and unlocks, so a run can
        // be seen in the lock as well as in the counter.
        auto signOut = [&rig, &signOuts]() -> QCoro::Task<void> {
            ++signOuts;
            co_await rig.lock.reset();
        };
        rig.show(new PinLockScreen(rig.lock, signOut, quick()));
        SecurityRig::press(&rig.window, QStringLiteral("pin_lock_forgot"));
        KitDialog *dialog = SecurityRig::dialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), AppLocalizations::current()->lockForgotPinTitle());
        if (button.isEmpty())
            dialog->reject();
        else
            SecurityRig::press(dialog, button);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        // Gives a sign-out that follows the closing of the dialog time to run, and in the other
        // rows gives a wrongly started one time to be counted.
        QTest::qWait(10);
        QCOMPARE(signOuts, signsOut ? 1 : 0);
        QCOMPARE(rig.lock.locked(), !signsOut);
        QCOMPARE(rig.lock.hasPin(), !signsOut);
    }

    // The sign-out runs once and shows that it runs; nothing on the screen takes input meanwhile.
    void forgotPinSignsOutOnceWithProgress()
    {
        SecurityRig rig;
        QVERIFY(awaitTask(rig.lock.setPin(QStringLiteral("1234"))));
        rig.lock.lockNow();
        int signOuts = 0;
        // Copies share one outcome, so setValue() on this one resumes the coroutine that awaits
        // its own copy. Until then the sign-out stays in progress for as long as the test needs.
        SharedOutcome<void> finish;
        auto signOut = [&signOuts, finish]() -> QCoro::Task<void> {
            ++signOuts;
            // The capture belongs to the closure and is const in it. The local copy lives in the
            // coroutine's own frame and can be awaited there.
            SharedOutcome<void> held = finish;
            co_await held;
        };
        auto *screen = rig.show(new PinLockScreen(rig.lock, signOut, quick()));
        auto *forgot = rig.window.findChild<QAbstractButton *>(QStringLiteral("pin_lock_forgot"));
        auto *progress = rig.window.findChild<QWidget *>(QStringLiteral("pin_lock_signing_out"));
        // The progress widget exists from the start and is merely hidden, so the pointer can be
        // fetched before the sign-out begins.
        QVERIFY(progress && !progress->isVisible());
        SecurityRig::press(&rig.window, QStringLiteral("pin_lock_forgot"));
        SecurityRig::press(SecurityRig::dialog(), QStringLiteral("dialog_confirm"));
        QTRY_VERIFY(screen->signingOut());
        QCOMPARE(signOuts, 1);
        QVERIFY(progress->isVisible());
        QVERIFY(!forgot->isEnabled());
        QVERIFY(!screen->keypad()->isEnabled());
        QTest::mouseClick(forgot, Qt::LeftButton);
        QTest::qWait(10);
        QVERIFY(!QApplication::activeModalWidget()); // not asked again
        finish.setValue();
        // The lock is not reset in this test, so the end of the sign-out task alone has to bring
        // the screen out of this state.
        QTRY_VERIFY(!screen->signingOut());
        QCOMPARE(signOuts, 1);
    }

    void unreadableStoreFailsClosed()
    {
        const auto l10n = AppLocalizations::current();
        SecurityRig rig;
        QVERIFY(awaitTask(rig.lock.setPin(QStringLiteral("1234"))));
        rig.secrets.unreadable = true;
        // Loading again makes the lock meet the failing store before the screen is built over it.
        awaitTask(rig.lock.load());
        QVERIFY(rig.lock.storeUnreadable());
        auto *screen = rig.show(new PinLockScreen(rig.lock, {}, quick()));
        QCOMPARE(errorText(rig.window), l10n->lockStoreUnreadable());
        auto *retry = rig.window.findChild<QAbstractButton *>(QStringLiteral("pin_lock_retry"));
        QVERIFY(retry && retry->isVisible());
        // No PIN can be checked, so there is nothing to type.
        QVERIFY(!screen->keypad()->isVisible());
        QVERIFY(rig.window.findChild<QWidget *>(QStringLiteral("pin_lock_forgot"))->isVisible());
        // Still unreadable: the same state.
        QTest::mouseClick(retry, Qt::LeftButton);
        // The retry runs through the event loop, so it gets a moment before the unchanged state is
        // checked.
        QTest::qWait(10);
        QVERIFY(rig.lock.storeUnreadable() && retry->isVisible());
        // Read again once the store answers: locked with the PIN, which now opens it.
        rig.secrets.unreadable = false;
        QTest::mouseClick(retry, Qt::LeftButton);
        QTRY_VERIFY(!rig.lock.storeUnreadable());
        QVERIFY(!retry->isVisible() && screen->keypad()->isVisible());
        // The store message has to go with the failure; left standing it would contradict the
        // keypad that is back.
        QCOMPARE(errorText(rig.window), QString());
        QVERIFY(rig.lock.locked());
        press(*screen, QStringLiteral("1234"));
        QTRY_VERIFY(!rig.lock.locked());
    }

    void screenshots_data() { addScreenshotRows(true); }
    void screenshots()
    {
        QFETCH(ScreenshotVariant, variant);
        variant.apply();
        // Fetched after the variant is applied, so that the expected texts are in the language the
        // screen is shown in.
        const auto l10n = AppLocalizations::current();
        {
            // Each picture has a rig in a scope of its own, so the PIN, the wrong-entry count and
            // the window of one are gone before the next is set up.
            SecurityRig rig;
            QVERIFY(awaitTask(rig.lock.setPin(QStringLiteral("1234"))));
            awaitTask(rig.lock.setBiometricEnabled(true));
            // A refused prompt keeps the lock closed, so the picture shows the keypad.
            rig.auth.answer = false;
            rig.lock.lockNow();
            auto *screen = rig.show(new PinLockScreen(rig.lock, {}, quick()));
            // Two digits fill some of the dots and stay below the four at which a check would
            // start.
            press(*screen, QStringLiteral("12"));
            QVERIFY(
                !Screenshots::capture(rig.window, QStringLiteral("pin-lock"), variant).isEmpty());
            verifyShownTexts(rig.window, {l10n->lockEnterPin(), l10n->lockForgotPin()});
        }
        {
            SecurityRig rig;
            QVERIFY(awaitTask(rig.lock.setPin(QStringLiteral("1234"))));
            rig.secrets.unreadable = true;
            awaitTask(rig.lock.load());
            rig.show(new PinLockScreen(rig.lock, {}, quick()));
            QVERIFY(!Screenshots::capture(rig.window, QStringLiteral("pin-lock-store-unreadable"),
                                          variant)
                         .isEmpty());
            verifyShownTexts(rig.window,
                             {l10n->lockStoreUnreadable(), l10n->retry(), l10n->lockForgotPin()});
        }
        {
            SecurityRig rig;
            QVERIFY(awaitTask(rig.lock.setPin(QStringLiteral("1234"))));
            rig.lock.lockNow();
            // The entries are reported straight to the lock before the screen exists, so the
            // screen has to pick up a wait that is already running. Five wrong entries mean 0:30,
            // and seven mean the 2:00 expected below.
            for (int i = 0; i < 7; ++i)
                rig.lock.reportWrongPin();
            rig.show(new PinLockScreen(rig.lock, {}, quick()));
            QVERIFY(!Screenshots::capture(rig.window, QStringLiteral("pin-lock-waiting"), variant)
                         .isEmpty());
            verifyShownTexts(rig.window,
                             {l10n->lockRetryIn(QStringLiteral("2:00")), l10n->lockForgotPin()});
        }
    }
};

QTEST_MAIN(TestPinLockScreen)
#include "tst_pin_lock_screen.moc"
