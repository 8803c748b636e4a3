/*
 * Sets a title label beside its help button and passes new texts to both.
 */
#include "widgets/helpful_title.h"

#include "theme/theme.h"
#include "widgets/help_button.h"
#include "widgets/label.h"

#include <QHBoxLayout>

HelpfulTitle::HelpfulTitle(const QString &title, const QString &body, const QString &whenToUse,
                           QWidget *parent)
    : QWidget(parent)
    , m_title(title)
    , m_body(body)
    , m_whenToUse(whenToUse)
    , m_label(new Label(title, Label::Style::titleSmall))
    , m_button(new HelpButton(title, body, whenToUse, 18))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Theme::current().spacing.xxs);
    m_label->setObjectName(QStringLiteral("helpful_title_text"));
    m_label->setWordWrap(true);
    m_label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The label takes the spare width and the button keeps its own size.
    row->addWidget(m_label, 1);
    row->addWidget(m_button, 0, Qt::AlignVCenter);
    // Maximum stops the row from growing past its size hint, so the button stays next to a short
    // title.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
}

void HelpfulTitle::setTexts(const QString &title, const QString &body, const QString &whenToUse)
{
    m_title = title;
    m_body = body;
    m_whenToUse = whenToUse;
    m_label->setText(title);
    m_button->setTexts(title, body, whenToUse);
    // Sent last, so a listener finds the fields, the label and the button already changed.
    emit textsChanged();
}
