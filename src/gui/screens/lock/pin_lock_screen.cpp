#include "screens/lock/pin_lock_screen.h"

#include "l10n/app_localizations.h"
#include "lock/lock_provider.h"
#include "screens/lock/keypad.h"
#include "screens/lock/pin_dots.h"
#include "theme/theme.h"
#include "util/async.h"
#include "widgets/dialogs.h"
#include "widgets/icons.h"
#include "widgets/label.h"
#include "widgets/text_button.h"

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
    , m_dots(new PinDots(timings))
    , m_error(new Label(QString(), Label::Style::bodyMedium, Label::Tone::error))
    , m_keypadSlot(new QVBoxLayout)
    , m_retry(new TextButton(AppLocalizations::current()->retry()))
    , m_forgot(new TextButton(AppLocalizations::current()->lockForgotPin()))
{
    const auto l10n = AppLocalizations::current();
    setObjectName(QStringLiteral("pin_lock"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);
    column->addStretch(1);
    auto *icon = new QLabel;
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(
        Icons::pixmap(QStringLiteral("lock"), Theme::current().colors.onSurfaceVariant, 56, 2.0));
    column->addWidget(icon);
    column->addSpacing(16);
    auto *title = new Label(l10n->lockEnterPin(), Label::Style::headlineSmall);
    title->setObjectName(QStringLiteral("pin_lock_title"));
    QFont semiBold = title->font();
    semiBold.setWeight(QFont::DemiBold);
    title->setFont(semiBold);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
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
    m_keypadSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_keypadSlot);
    column->addSpacing(16);
    m_retry->setObjectName(QStringLiteral("pin_lock_retry"));
    m_retry->setIconName(QStringLiteral("refresh"));
    column->addWidget(m_retry, 0, Qt::AlignHCenter);
    m_forgot->setObjectName(QStringLiteral("pin_lock_forgot"));
    column->addWidget(m_forgot, 0, Qt::AlignHCenter);
    column->addStretch(1);

    connect(m_retry, &QPushButton::clicked, this,
            [this] { startDetached(_retryStore(), QStringLiteral("lock store read")); });
    connect(m_forgot, &QPushButton::clicked, this,
            [this] { startDetached(_onForgotPin(), QStringLiteral("forgot PIN")); });
    connect(&m_lock, &LockProvider::changed, this, &PinLockScreen::refresh);
    refresh();
}

void PinLockScreen::buildKeypad()
{
    // The fingerprint key is there only while biometric unlock is on.
    const bool biometric = m_lock.biometricEnabled();
    if (m_keypad && biometric == m_keypadBiometric)
        return;
    delete m_keypad;
    m_keypad = new Keypad(biometric);
    m_keypadBiometric = biometric;
    m_keypadSlot->addWidget(m_keypad, 0, Qt::AlignHCenter);
    connect(m_keypad, &Keypad::digit, this, &PinLockScreen::_onDigit);
    connect(m_keypad, &Keypad::backspace, this, &PinLockScreen::_onBackspace);
    connect(m_keypad, &Keypad::biometric, this,
            [this] { startDetached(_maybeBiometric(), QStringLiteral("biometric unlock")); });
}

void PinLockScreen::refresh()
{
    const auto l10n = AppLocalizations::current();
    buildKeypad();
    m_dots->setFilled(int(m_state.entry().size()));
    m_dots->setShaking(m_state.shaking());
    const bool unreadable = m_lock.storeUnreadable();
    if (m_state.wrongPin())
        m_error->setText(l10n->lockWrongPin());
    else if (unreadable)
        m_error->setText(l10n->lockStoreUnreadable());
    else
        m_error->clear();
    // Without the store no PIN can be checked: only reading again or the sign-out help.
    m_dots->setVisible(!unreadable);
    m_keypad->setVisible(!unreadable);
    m_retry->setVisible(unreadable);
    m_retry->setEnabled(!m_retrying);
}

void PinLockScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_firstShow)
        return;
    m_firstShow = false;
    // After the first frame.
    QTimer::singleShot(
        0, this, [this] { startDetached(_maybeBiometric(), QStringLiteral("biometric unlock")); });
}

void PinLockScreen::keyPressEvent(QKeyEvent *event)
{
    // Neither the back action nor typed digits act here: the keypad is the only way in.
    event->accept();
}

void PinLockScreen::_onDigit(int digit)
{
    const std::optional<QString> check = m_state._onDigit(digit);
    refresh();
    if (check)
        startDetached(_maybeSubmit(*check), QStringLiteral("PIN check"));
}

void PinLockScreen::_onBackspace()
{
    m_state._onBackspace();
    refresh();
}

QCoro::Task<void> PinLockScreen::_maybeSubmit(QString entry)
{
    QPointer<PinLockScreen> self(this);
    bool matched = false;
    try {
        matched = co_await m_lock.tryUnlockWithPin(entry);
    } catch (...) {
        matched = false;
    }
    if (!self)
        co_return;
    if (m_state.onChecked(matched)) {
        QTimer::singleShot(m_timings.shakeHold, this, [this] {
            m_state.endShake();
            refresh();
        });
    }
    refresh();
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
    const auto l10n = AppLocalizations::current();
    QPointer<PinLockScreen> self(this);
    const bool confirmed =
        co_await confirmDialog(this, {l10n->lockForgotPinTitle(), l10n->lockForgotPinBody(),
                                      l10n->lockForgotPinConfirm(), l10n->cancel(), false});
    if (!confirmed || !self || !m_signOut)
        co_return;
    auto signingOut = m_signOut();
    co_await std::move(signingOut);
}

QCoro::Task<void> PinLockScreen::_retryStore()
{
    if (m_retrying)
        co_return;
    QPointer<PinLockScreen> self(this);
    m_retrying = true;
    refresh();
    auto loading = m_lock.load();
    co_await std::move(loading);
    if (!self)
        co_return;
    m_retrying = false;
    refresh();
}
