#include "screens/qr/qr_countdown_row.h"

#include "l10n/app_localizations.h"
#include "theme/theme.h"
#include "widgets/icons.h"
#include "widgets/label.h"

#include <QHBoxLayout>

QrCountdownRow::QrCountdownRow(QWidget *parent)
    : QWidget(parent)
    , m_label(new Label(QString(), Label::Style::bodyMedium))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addStretch(1);
    auto *icon = new QLabel;
    icon->setPixmap(
        Icons::pixmap(QStringLiteral("timer"), Theme::current().colors.onSurfaceVariant, 18, 2.0));
    row->addWidget(icon);
    m_label->setObjectName(QStringLiteral("qr_countdown"));
    row->addWidget(m_label);
    row->addStretch(1);
}

void QrCountdownRow::setSeconds(int seconds)
{
    m_label->setText(AppLocalizations::current()->qrLoginCountdown(seconds));
}
