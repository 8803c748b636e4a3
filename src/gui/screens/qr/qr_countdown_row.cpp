/*
 * Shows the seconds left beside a timer icon, centred by a stretch on either side, and rewrites
 * the text when the language changes.
 */
#include "screens/qr/qr_countdown_row.h"

#include "l10n/app_localizations.h"
#include "widgets/icon_label.h"
#include "widgets/label.h"

#include <QEvent>
#include <QHBoxLayout>

QrCountdownRow::QrCountdownRow(QWidget *parent)
    : QWidget(parent)
    , m_label(new Label(QString(), Label::Style::bodyMedium))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addStretch(1);
    row->addWidget(new IconLabel(QStringLiteral("timer"), 18, Inks::muted));
    m_label->setObjectName(QStringLiteral("qr_countdown"));
    row->addWidget(m_label);
    row->addStretch(1);
}

void QrCountdownRow::setSeconds(int seconds)
{
    m_seconds = seconds;
    m_label->setText(AppLocalizations::current()->qrLoginCountdown(seconds));
}

void QrCountdownRow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // m_seconds starts at -1, meaning no time was given yet, so a language change before the first
    // setSeconds leaves the label empty; from 0 upwards the sentence is built again.
    if (event->type() == QEvent::LanguageChange && m_seconds >= 0)
        setSeconds(m_seconds);
}
