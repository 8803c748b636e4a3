/*
 * Builds a small card with a centred number over a wrapping label. The label and the value are set
 * independently, in either order, and each setter also updates the chip's own accessibility text.
 */
#include "screens/account/stat_chip.h"

#include "theme/theme.h"
#include "widgets/card.h"
#include "widgets/label.h"

#include <QVBoxLayout>

StatChip::StatChip(const QString &objectName, QWidget *parent)
    : QWidget(parent)
    , m_number(new Label(QStringLiteral("0"), Label::Style::headlineSmall))
    , m_label(new Label(QString(), Label::Style::bodySmall, Label::Tone::muted))
{
    setObjectName(objectName);
    auto *card = new Card;
    QVBoxLayout *body = card->body();
    body->setSpacing(Theme::current().spacing.xs);
    m_number->setObjectName(objectName + QStringLiteral("_value"));
    m_number->setAlignment(Qt::AlignCenter);
    // Digits are never translated into another script here, so they read the same everywhere.
    m_number->setLayoutDirection(Qt::LeftToRight);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    body->addWidget(m_number);
    body->addWidget(m_label);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);
}

void StatChip::setLabel(const QString &label)
{
    // The label becomes the accessible name and the value the description, so assistive tools can
    // read both from the chip itself.
    m_label->setText(label);
    setAccessibleName(label);
}

void StatChip::setValue(qint64 value)
{
    m_value = value;
    // QString::number ignores the locale and adds no separators: 12345 is written as 12345.
    m_number->setText(QString::number(value));
    setAccessibleDescription(QString::number(value));
}
