/*
 * Takes a PIN and hands it to the lock provider, or offers to read the lock again when its store
 * could not be read. The constructor picks one of the two forms for the widget's whole life, so
 * exactly one of m_pin and m_retry is set, and retranslate() tells the form by m_retry. Return in
 * the field leads through unlock() to attemptUnlock(), which shows a refusal and leaves the widget
 * as it is on success.
 */
#include "app/pin_lock_placeholder.h"

#include "app/app_scope.h"
#include "l10n/app_localizations.h"
#include "theme/theme.h"
#include "util/async.h"
#include "widgets/filled_button.h"
#include "widgets/label.h"
#include "widgets/text_button.h"
#include "widgets/text_field.h"

#include <QEvent>
#include <QPointer>
#include <QVBoxLayout>

PinLockPlaceholder::PinLockPlaceholder(AppScope &scope, QWidget *parent)
    : QWidget(parent)
    , m_scope(scope)
{
    setObjectName(QStringLiteral("pin_lock_screen"));
    LockProvider &lock = m_scope.lock();
    const int gap = Theme::current().spacing.lg;

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(gap, gap, gap, gap);
    column->setSpacing(gap);
    column->addStretch(1);
    m_title = new Label(QString(), Label::Style::headlineSmall);
    m_title->setAlignment(Qt::AlignCenter);
    column->addWidget(m_title);

    m_error = new Label(QString(), Label::Style::bodyMedium, Label::Tone::error);
    m_error->setObjectName(QStringLiteral("pin_lock_error"));
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    column->addWidget(m_error);

    if (lock.storeUnreadable()) {
        m_retry = new FilledButton;
        m_retry->setObjectName(QStringLiteral("pin_lock_retry"));
        connect(m_retry, &QPushButton::clicked, this, [this] {
            startDetached(m_scope.lock().load(), QStringLiteral("[pin_lock] read again"));
        });
        column->addWidget(m_retry, 0, Qt::AlignHCenter);
    } else {
        // Stays hidden until attemptUnlock() has a refusal to show.
        m_error->hide();
        m_pin = new TextField;
        m_pin->setObjectName(QStringLiteral("pin_lock_field"));
        m_pin->setEchoMode(QLineEdit::Password);
        m_pin->setMaxLength(6);
        m_pin->setInputMethodHints(Qt::ImhDigitsOnly);
        m_pin->setMaximumWidth(280);
        connect(m_pin, &QLineEdit::returnPressed, this, &PinLockPlaceholder::unlock);
        column->addWidget(m_pin, 0, Qt::AlignHCenter);
    }

    m_forgot = new TextButton;
    m_forgot->setObjectName(QStringLiteral("pin_lock_forgot"));
    connect(m_forgot, &QPushButton::clicked, this, [this] {
        startDetached(m_scope.account().logout(), QStringLiteral("[pin_lock] sign out"));
    });
    column->addWidget(m_forgot, 0, Qt::AlignHCenter);
    column->addStretch(1);
    // Runs once the controls exist: it writes to the title, the sign-out button and whichever of
    // the field and the retry button was made.
    retranslate();
    // The cast gives both branches one type, since the two widget pointers do not convert to each
    // other.
    setFocusProxy(m_pin ? static_cast<QWidget *>(m_pin) : m_retry);
}

void PinLockPlaceholder::retranslate()
{
    const std::shared_ptr<AppLocalizations> texts = m_scope.texts();
    if (!texts)
        return;
    m_title->setText(m_retry ? texts->lockAppLock() : texts->lockEnterPin());
    if (m_retry) {
        m_error->setText(texts->errUnexpectedError());
        m_retry->setText(texts->retry());
    } else {
        m_pin->setPlaceholderText(texts->lockEnterPin());
        m_pin->setAccessibleName(texts->lockEnterPin());
        // Before the first refusal the label stays empty; after it, a language change rewrites the
        // message.
        if (m_wrongPin)
            m_error->setText(texts->lockWrongPin());
    }
    m_forgot->setText(texts->lockForgotPin());
}

void PinLockPlaceholder::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

void PinLockPlaceholder::unlock()
{
    // The text goes by value, so the coroutine keeps its own copy while suspended.
    startDetached(attemptUnlock(m_pin->text()), QStringLiteral("[pin_lock] unlock"));
}

QCoro::Task<void> PinLockPlaceholder::attemptUnlock(QString pin)
{
    // The widget may be deleted while the PIN is being checked, so its members are touched only
    // after this pointer is tested.
    QPointer<PinLockPlaceholder> self(this);
    LockProvider &lock = m_scope.lock();
    const bool ok = co_await lock.tryUnlockWithPin(pin);
    if (!self || ok)
        co_return;
    m_pin->clear();
    m_wrongPin = true;
    m_error->setText(AppLocalizations::current()->lockWrongPin());
    m_error->show();
}
