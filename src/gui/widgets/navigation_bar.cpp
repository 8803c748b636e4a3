/*
 * Lays the destination items of the base class out in one row of fixed height and draws a line
 * along the top edge.
 */
#include "widgets/navigation_bar.h"

#include "theme/theme.h"

#include <QHBoxLayout>
#include <QPainter>

NavigationBar::NavigationBar(const QList<NavigationDestination> &destinations, QWidget *parent)
    : NavigationView(destinations, NavigationItem::Shape::bar, parent)
{
    auto *row = new QHBoxLayout(this);
    const int side = Theme::current().spacing.sm;
    row->setContentsMargins(side, 0, side, 0);
    row->setSpacing(0);
    for (NavigationItem *item : items())
        row->addWidget(item);
    // Matches the height that NavigationItem hints for its bar shape.
    setFixedHeight(80);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void NavigationBar::paintEvent(QPaintEvent *event)
{
    // The base paints first so that its painting can't cover the line.
    NavigationView::paintEvent(event);
    // A hairline keeps the bar apart from content of the same background colour.
    QPainter(this).fillRect(QRect(0, 0, width(), 1), Theme::current().divider);
}
