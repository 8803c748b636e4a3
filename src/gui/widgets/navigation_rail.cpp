/*
 * Stacks the items built by the base class in one fixed-width column; selection and signals stay
 * with NavigationView.
 */
#include "widgets/navigation_rail.h"

#include "theme/theme.h"

#include <QVBoxLayout>

NavigationRail::NavigationRail(const QList<NavigationDestination> &destinations, QWidget *parent)
    : NavigationView(destinations, NavigationItem::Shape::rail, parent)
    , m_column(new QVBoxLayout(this))
{
    const Spacing &s = Theme::current().spacing;
    m_column->setContentsMargins(0, s.lg, 0, s.lg);
    m_column->setSpacing(s.xs);
    for (NavigationItem *item : items())
        m_column->addWidget(item);
    // The stretch takes the spare height, which keeps the items packed at the top.
    m_column->addStretch(1);
    setFixedWidth(232);
}

void NavigationRail::setLeading(QWidget *leading)
{
    const Spacing &s = Theme::current().spacing;
    leading->setParent(this);
    leading->setContentsMargins(s.xl, s.xs, s.xl, s.xl);
    // Index 0 places it ahead of the items the constructor added.
    m_column->insertWidget(0, leading);
}
