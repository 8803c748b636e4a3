#include "app/pin_lock_placeholder.h"

#include "app/app_scope.h"
#include "l10n/app_localizations.h"
#include "theme/theme.h"
#include "util/async.h"
#include "widgets/filled_button.h"
#include "widgets/label.h"
#include "widgets/text_button.h"
#include "widgets/text_field.h"

#include <QPointer>
#include <QVBoxLayout>

PinLockPlaceholder::PinLockPlaceholder(AppScope &scope, QWidget *parent)
    : QWidget(parent)
    , m_scope(scope)
{
    setObjectName(QStringLiteral("pin_lock_screen"));
    const std::shared_ptr<AppLocalizations> texts = m_scope.texts();
    LockProvider &lock = m_scope.lock();
    const int gap = Theme::current().spacing.lg;

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(gap, gap, gap, gap);
    column->setSpacing(gap);
    column->addStretch(1);
    auto *title = new Label(texts->lockEnterPin(), Label::Style::headlineSmall);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);

    m_error = new Label(QString(), Label::Style::bodyMedium, Label::Tone::error);
    m_error->setObjectName(QStringLiteral("pin_lock_error"));
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    column->addWidget(m_error);

    if (lock.storeUnreadable()) {
        m_error->setText(texts->errUnexpectedError());
        auto *retry = new FilledButton(texts->retry());
        retry->setObjectName(QStringLiteral("pin_lock_retry"));
        connect(retry, &QPushButton::clicked, this, [this] {
            startDetached(m_scope.lock().load(), QStringLiteral("[pin_lock] read again"));
        });
        column->addWidget(retry, 0, Qt::AlignHCenter);
    } else {
        m_error->hide();
        m_pin = new TextField(texts->lockEnterPin());
        m_pin->setObjectName(QStringLiteral("pin_lock_field"));
        m_pin->setEchoMode(QLineEdit::Password);
        m_pin->setMaxLength(6);
        m_pin->setInputMethodHints(Qt::ImhDigitsOnly);
        m_pin->setMaximumWidth(280);
        connect(m_pin, &QLineEdit::returnPressed, this, &PinLockPlaceholder::unlock);
        column->addWidget(m_pin, 0, Qt::AlignHCenter);
    }

    auto *forgot = new TextButton(texts->lockForgotPin());
    forgot->setObjectName(QStringLiteral("pin_lock_forgot"));
    connect(forgot, &QPushButton::clicked, this, [this] {
        startDetached(m_scope.account().logout(), QStringLiteral("[pin_lock] sign out"));
    });
    column->addWidget(forgot, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

void PinLockPlaceholder::unlock()
{
    startDetached(attemptUnlock(m_pin->text()), QStringLiteral("[pin_lock] unlock"));
}

QCoro::Task<void> PinLockPlaceholder::attemptUnlock(QString pin)
{
    QPointer<PinLockPlaceholder> self(this);
    LockProvider &lock = m_scope.lock();
    const bool ok = co_await lock.tryUnlockWithPin(pin);
    if (!self || ok)
        co_return;
    m_pin->clear();
    m_error->setText(AppLocalizations::current()->lockWrongPin());
    m_error->show();
}
