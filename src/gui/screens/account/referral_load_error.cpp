/*
 * Shows a fixed failure message with a retry button, and leaves the retrying to its owner: a click
 * on the button is passed on as the retried signal. The texts are set at construction and again on
 * each language change.
 */
#include "screens/account/referral_load_error.h"

#include "l10n/app_localizations.h"
#include "screens/support/centered_state.h"
#include "widgets/outlined_button.h"

#include <QEvent>
#include <QVBoxLayout>

ReferralLoadError::ReferralLoadError(QWidget *parent)
    : QWidget(parent)
    , m_state(new CenteredState)
    , m_retry(new OutlinedButton)
{
    setObjectName(QStringLiteral("referral_load_error"));
    m_state->setObjectName(QStringLiteral("referral_load_error_state"));
    m_retry->setObjectName(QStringLiteral("referral_retry"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_state);
    column->addWidget(m_retry, 0, Qt::AlignHCenter);
    column->addStretch(1);
    // Connected signal to signal, so this view keeps no state about a retry and does not hide
    // itself; its owner decides what follows.
    connect(m_retry, &QAbstractButton::clicked, this, &ReferralLoadError::retried);
    retranslate();
}

void ReferralLoadError::retranslate()
{
    const auto texts = AppLocalizations::of(this);
    // Without texts the icon is not set either, since it is passed in the same call as the
    // message.
    if (!texts)
        return;
    m_state->set(QStringLiteral("cloud_off"), CenteredState::Tone::muted,
                 texts->referralLoadError());
    m_retry->setText(texts->referralRetry());
    m_retry->setAccessibleName(texts->referralRetry());
}

void ReferralLoadError::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}
