/*
 * Lays out one row with a fixed-size icon and a title that wraps over the remaining width; the
 * title starts empty, so the owner sets it, and sets it again when the language changes.
 */
#include "screens/account/card_heading.h"

#include "theme/theme.h"
#include "widgets/icon_label.h"
#include "widgets/label.h"

#include <QHBoxLayout>

CardHeading::CardHeading(const QString &icon, Ink ink, QWidget *parent)
    : QWidget(parent)
    , m_icon(new IconLabel(icon, 22, ink))
    , m_title(new Label(QString(), Label::Style::titleMedium))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Theme::current().spacing.sm);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    m_title->setWordWrap(true);
    row->addWidget(m_title, 1);
}

void CardHeading::setTitle(const QString &title)
{
    m_title->setText(title);
}
