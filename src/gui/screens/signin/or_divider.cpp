/*
 * Centres a caption between two rules that share the spare width equally; the caption label is
 * kept so that its text can change later, for example with the language.
 */
#include "screens/signin/or_divider.h"

#include "theme/theme.h"
#include "widgets/divider.h"
#include "widgets/label.h"

#include <QHBoxLayout>

OrDivider::OrDivider(const QString &caption, QWidget *parent)
    : QWidget(parent)
    , m_caption(new Label(caption, Label::Style::labelMedium, Label::Tone::muted))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Theme::current().spacing.md);
    row->addWidget(new Divider, 1, Qt::AlignVCenter);
    row->addWidget(m_caption);
    row->addWidget(new Divider, 1, Qt::AlignVCenter);
}

void OrDivider::setCaption(const QString &caption)
{
    m_caption->setText(caption);
}
