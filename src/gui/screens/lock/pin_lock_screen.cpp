/*
 * Joins the entry machine in m_state to the lock provider and the widgets. A key goes to m_state,
 * and apply() carries out the Effect it returns; if that starts a check, the answer comes back
 * through apply() too. refresh() works out what the widgets show from m_state, the provider and
 * the flags m_retrying and m_signingOut, so it has to run after a change to any of them.
 * Coroutines that use the screen after a wait hold a QPointer to it, because it may be deleted
 * meanwhile.
 */
#include "screens/lock/pin_lock_screen.h"

#include "l10n/app_localizations.h"
#include "lock/lock_provider.h"
#include "screens/lock/keypad.h"
#include "screens/lock/pin_dots.h"
#include "theme/theme.h"
#include "util/async.h"
#include "widgets/dialogs.h"
#include "widgets/icon_label.h"
#include "widgets/keyboard_focus.h"
#include "widgets/label.h"
#include "widgets/progress_indicator.h"
#include "widgets/text_button.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

PinLockScreen::PinLockScreen(LockProvider &lock, std::function<QCoro::Task<void>()> signOut,
                             PinLockTimings timings, QWidget *parent)
    : QWidget(parent)
    , m_lock(lock)
    , m_signOut(std::move(signOut))
    , m_timings(timings)
    , m_title(new Label(QString(), Label::Style::headlineSmall))
    , m_dots(new PinDots(timings))
    , m_error(new Label(QString(), Label::Style::bodyMedium, Label::Tone::error))
    , m_keypadSlot(new QVBoxLayout)
    , m_retry(new TextButton)
    , m_forgot(new TextButton)
    , m_retryTicker(new QTimer(this))
    , m_signOutProgress(new ProgressIndicator(18))
{
    setObjectName(QStringLiteral("pin_lock"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);
    column->addStretch(1);
    column->addWidget(new IconLabel(QStringLiteral("lock"), 56, Inks::muted), 0, Qt::AlignHCenter);
    column->addSpacing(16);
    m_title->setObjectName(QStringLiteral("pin_lock_title"));
    QFont semiBold = m_title->font();
    semiBold.setWeight(QFont::DemiBold);
    m_title->setFont(semiBold);
    m_title->setAlignment(Qt::AlignCenter);
    column->addWidget(m_title);
    column->addSpacing(24);
    column->addWidget(m_dots, 0, Qt::AlignHCenter);
    column->addSpacing(8);
    m_error->setObjectName(QStringLiteral("pin_lock_error"));
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    // At least the one line it keeps free; the store message wraps to two or three.
    m_error->setMinimumHeight(24);
    column->addWidget(m_error);
    column->addSpacing(8);
    // A layout of its own holds the keypad's place in the column, so that a keypad built later
    // lands between the error line and the buttons.
    m_keypadSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_keypadSlot);
    column->addSpacing(16);
    m_retry->setObjectName(QStringLiteral("pin_lock_retry"));
    m_retry->setIconName(QStringLiteral("refresh"));
    column->addWidget(m_retry, 0, Qt::AlignHCenter);
    m_forgot->setObjectName(QStringLiteral("pin_lock_forgot"));
    column->addWidget(m_forgot, 0, Qt::AlignHCenter);
    m_signOutProgress->setObjectName(QStringLiteral("pin_lock_signing_out"));
    column->addWidget(m_signOutProgress, 0, Qt::AlignHCenter);
    column->addStretch(1);

    connect(m_retry, &QPushButton::clicked, this,
            [this] { startDetached(_retryStore(), QStringLiteral("lock store read")); });
    connect(m_forgot, &QPushButton::clicked, this,
            [this] { startDetached(_onForgotPin(), QStringLiteral("forgot PIN")); });
    m_retryTicker->setInterval(m_timings.retryTick);
    // A tick runs the whole refresh(), which asks the provider for the remaining wait and stops
    // the ticker once it is over.
    connect(m_retryTicker, &QTimer::timeout, this, &PinLockScreen::refresh);
    connect(&m_lock, &LockProvider::changed, this, &PinLockScreen::refresh);
    // Last, because it ends in refresh(), which builds the first keypad and uses the widgets set
    // up above.
    retranslate();
}

void PinLockScreen::retranslate()
{
    const auto l10n = AppLocalizations::current();
    m_title->setText(l10n->lockEnterPin());
    m_retry->setText(l10n->retry());
    m_forgot->setText(l10n->lockForgotPin());
    // The error line is translated text as well and is put together there.
    refresh();
}

void PinLockScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

void PinLockScreen::buildKeypad()
{
    // The fingerprint key is there only while biometric unlock is on.
    const bool biometric = m_lock.biometricEnabled();
    // refresh() comes here on each key and each tick, so the keypad is kept while the biometric
    // setting is unchanged. Building it anew each time would lose the focus and a press in
    // progress.
    if (m_keypad && biometric == m_keypadBiometric)
        return;
    // Null on the first call, where delete does nothing. Later the deleted widget also leaves the
    // slot's layout by itself.
    delete m_keypad;
    m_keypad = new Keypad(biometric);
    m_keypadBiometric = biometric;
    m_keypadSlot->addWidget(m_keypad, 0, Qt::AlignHCenter);
    connect(m_keypad, &Keypad::digit, this, &PinLockScreen::_onDigit);
    connect(m_keypad, &Keypad::backspace, this, &PinLockScreen::_onBackspace);
    connect(m_keypad, &Keypad::biometric, this,
            [this] { startDetached(_maybeBiometric(), QStringLiteral("biometric unlock")); });
    // Tab reads the keys, then the buttons under them.
    orderFocus({m_keypad, m_retry, m_forgot});
}

void PinLockScreen::refresh()
{
    const auto l10n = AppLocalizations::current();
    buildKeypad();
    m_dots->setFilled(int(m_state.entry().size()));
    m_dots->setShaking(m_state.shaking());
    const bool unreadable = m_lock.storeUnreadable();
    // After too many wrong PINs the keypad waits; "Forgot PIN?" stays.
    const auto wait = m_lock.pinRetryWait();
    const bool waiting = wait.count() > 0;
    // The state is told as well, so that it refuses digits by its own rule and not just because
    // the keypad is disabled.
    m_state.setWaiting(waiting);
    // Started only when idle: start() on a running timer begins its interval again, so refreshes
    // in between would hold up the countdown.
    if (waiting && !m_retryTicker->isActive())
        m_retryTicker->start();
    else if (!waiting)
        m_retryTicker->stop();
    // The line has room for one message: a wait goes before a wrong PIN, and that before an
    // unreadable store.
    if (waiting) {
        // Rounded up, so that 0:00 does not appear while the wait still runs: 1 ms counts as 1 s,
        // and 61200 ms gives 62 s, shown as 1:02.
        const qint64 seconds = (wait.count() + 999) / 1000;
        m_error->setText(l10n->lockRetryIn(
            QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QChar(u'0'))));
    } else if (m_state.wrongPin()) {
        m_error->setText(l10n->lockWrongPin());
    } else if (unreadable) {
        m_error->setText(l10n->lockStoreUnreadable());
    } else {
        m_error->clear();
    }
    // Without the store no PIN can be checked: only reading again or the sign-out help.
    m_dots->setVisible(!unreadable);
    m_keypad->setVisible(!unreadable);
    m_retry->setVisible(unreadable);
    m_retry->setEnabled(!m_retrying && !m_signingOut);
    // The sign-out may take a while (the tunnel goes down first): it shows, and runs once.
    m_keypad->setEnabled(!waiting && !m_signingOut);
    m_forgot->setEnabled(!m_signingOut);
    m_signOutProgress->setVisible(m_signingOut);
    // The screen's first focus: the first key, or reading the store again.
    setFocusProxy(unreadable ? static_cast<QWidget *>(m_retry) : m_keypad->digitKey(1));
}

void PinLockScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_firstShow)
        return;
    // A widget can be shown many times; the attempt that starts by itself belongs to the first
    // show only.
    m_firstShow = false;
    // After the first frame.
    QTimer::singleShot(
        0, this, [this] { startDetached(_maybeBiometric(), QStringLiteral("biometric unlock")); });
}

// The base handler is not called, as it would ignore the key and let it travel on to the parent
// widget.
void PinLockScreen::keyPressEvent(QKeyEvent *event)
{
    // Neither the back action nor typed digits act here: the keypad is the only way in.
    event->accept();
}

void PinLockScreen::_onDigit(int digit)
{
    apply(m_state._onDigit(digit));
}

void PinLockScreen::_onBackspace()
{
    apply(m_state._onBackspace());
}

// The order matters. A fifth digit typed while the check of four runs asks both to drop and to
// check, so the drop comes first and cannot hit the new check.
void PinLockScreen::apply(const PinLockScreenState::Effect &effect)
{
    if (effect.dropRunning)
        m_lock.dropPinChecks();
    if (effect.wrongEntry)
        m_lock.reportWrongPin();
    if (effect.shake) {
        // The row stays moved for shakeHold and then goes back. The timer is bound to this screen,
        // so it does not fire after the screen is gone.
        QTimer::singleShot(m_timings.shakeHold, this, [this] {
            m_state.endShake();
            refresh();
        });
    }
    refresh();
    // Comes last because the answer enters apply() again; by then this effect has been carried out
    // in full.
    if (effect.check)
        startDetached(_maybeSubmit(*effect.check), QStringLiteral("PIN check"));
}

QCoro::Task<void> PinLockScreen::_maybeSubmit(PinLockScreenState::Check check)
{
    QPointer<PinLockScreen> self(this);
    bool matched = false;
    try {
        matched = co_await m_lock.tryUnlockWithPin(check.entry);
    } catch (...) {
        // A check that throws counts as no match. The state must get some answer, or a six-digit
        // entry would stay busy and refuse every further key.
        matched = false;
    }
    if (!self)
        co_return;
    apply(m_state.onChecked(check.id, matched));
}

QCoro::Task<void> PinLockScreen::_maybeBiometric()
{
    if (!m_state._maybeBiometric() || !m_lock.biometricEnabled())
        co_return;
    // A failed or refused attempt shows nothing.
    try {
        (void)co_await m_lock.tryUnlockWithBiometric(
            AppLocalizations::current()->lockUnlockReason());
    } catch (...) {
    }
}

QCoro::Task<void> PinLockScreen::_onForgotPin()
{
    if (m_signingOut)
        co_return;
    const auto l10n = AppLocalizations::current();
    QPointer<PinLockScreen> self(this);
    auto asking = confirmDialog(this, {l10n->lockForgotPinTitle(), l10n->lockForgotPinBody(),
                                       l10n->lockForgotPinConfirm(), l10n->cancel(), false});
    const bool confirmed = co_await std::move(asking);
    // The dialog may have been open for long, so the conditions are tested again. `self` has to
    // come before the members, which must not be read once the screen is gone.
    if (!confirmed || !self || !m_signOut || m_signingOut)
        co_return;
    m_signingOut = true;
    refresh();
    // The exception is held back until the flag is cleared and the screen can be used again; only
    // then does it go on to the caller.
    std::exception_ptr failure;
    try {
        auto signingOut = m_signOut();
        co_await std::move(signingOut);
    } catch (...) {
        failure = std::current_exception();
    }
    // Signed out, the gate has replaced this screen; it stays only when the sign-out failed.
    if (self) {
        m_signingOut = false;
        refresh();
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> PinLockScreen::_retryStore()
{
    if (m_retrying)
        co_return;
    QPointer<PinLockScreen> self(this);
    // Set and shown before the wait: the button is off while the store is read, and a second call
    // returns at the test above.
    m_retrying = true;
    refresh();
    auto loading = m_lock.load();
    co_await std::move(loading);
    if (!self)
        co_return;
    m_retrying = false;
    refresh();
}
