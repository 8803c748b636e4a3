#pragma once

#include "screens/lock/pin_lock_screen_state.h"
#include "screens/lock/pin_lock_timings.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>

class Keypad;
class Label;
class LockProvider;
class PinDots;
class ProgressIndicator;
class QTimer;
class QVBoxLayout;
class TextButton;

// The full-window app lock the first-screen gate shows while the lock is set and locked: the PIN
// on an on-screen keypad, one biometric attempt where that is on, and "Forgot PIN?", which signs
// out and removes the lock. When the secure store could not be read no PIN can be checked: it
// says so and offers to read the store again or to sign out. It never leaves by itself: the gate
// replaces it once unlocked.
class PinLockScreen final : public QWidget
{
    Q_OBJECT

public:
    // `signOut` is the whole sign-out (tunnel, account, and this lock reset).
    PinLockScreen(LockProvider &lock, std::function<QCoro::Task<void>()> signOut,
                  PinLockTimings timings = {}, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(PinLockScreen)

    const PinLockScreenState &state() const { return m_state; }
    Keypad *keypad() const { return m_keypad; }
    // The forgot-PIN sign-out is running: nothing on the screen takes input until it ends.
    bool signingOut() const { return m_signingOut; }

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void retranslate();
    void refresh();
    void buildKeypad();
    void _onDigit(int digit);
    void _onBackspace();
    void apply(const PinLockScreenState::Effect &effect);
    QCoro::Task<void> _maybeSubmit(PinLockScreenState::Check check);
    QCoro::Task<void> _maybeBiometric();
    QCoro::Task<void> _onForgotPin();
    QCoro::Task<void> _retryStore();

    LockProvider &m_lock;
    std::function<QCoro::Task<void>()> m_signOut;
    PinLockTimings m_timings;
    PinLockScreenState m_state;
    Label *m_title;
    PinDots *m_dots;
    Label *m_error;
    QVBoxLayout *m_keypadSlot;
    Keypad *m_keypad = nullptr;
    bool m_keypadBiometric = false;
    TextButton *m_retry;
    TextButton *m_forgot;
    QTimer *m_retryTicker;
    ProgressIndicator *m_signOutProgress;
    bool m_firstShow = true;
    bool m_retrying = false;
    bool m_signingOut = false;
};
