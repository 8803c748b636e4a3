#include "screens/signin/or_divider.h"

#include "theme/theme.h"
#include "widgets/divider.h"
#include "widgets/label.h"

#include <QHBoxLayout>

OrDivider::OrDivider(const QString &caption, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Theme::current().spacing.md);
    row->addWidget(new Divider, 1, Qt::AlignVCenter);
    row->addWidget(new Label(caption, Label::Style::labelMedium, Label::Tone::muted));
    row->addWidget(new Divider, 1, Qt::AlignVCenter);
}
