/*
 * Lays out a muted icon, a stretching label and a value in one row, and switches the value between
 * its plain and highlighted looks; both child labels are named after the row, so each can be found
 * by object name.
 */
#include "screens/account/status_card_row.h"

#include "theme/theme.h"
#include "widgets/icon_label.h"

#include <QHBoxLayout>

StatusCardRow::StatusCardRow(const QString &icon, const QString &objectName, QWidget *parent)
    : QWidget(parent)
    , m_label(new Label(QString(), Label::Style::bodySmall, Label::Tone::muted))
    , m_value(new Label(QString(), Label::Style::bodyMedium))
{
    setObjectName(objectName);
    m_label->setObjectName(objectName + QStringLiteral("_label"));
    m_value->setObjectName(objectName + QStringLiteral("_value"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Theme::current().spacing.sm);
    row->addWidget(new IconLabel(icon, 16, Inks::muted), 0, Qt::AlignVCenter);
    row->addWidget(m_label, 1);
    row->addWidget(m_value, 0, Qt::AlignVCenter);
}

void StatusCardRow::setLabel(const QString &label)
{
    m_label->setText(label);
}

void StatusCardRow::setValue(const QString &value, std::optional<Label::Tone> highlight)
{
    m_value->setText(value);
    m_highlighted = highlight.has_value();
    m_value->setTone(highlight.value_or(Label::Tone::normal));
    // The font starts again from the style on every call, so a value that loses its highlight also
    // loses the semi-bold weight.
    QFont font = Label::fontFor(Label::Style::bodyMedium);
    if (highlight)
        font.setWeight(QFont::DemiBold);
    m_value->setFont(font);
}
