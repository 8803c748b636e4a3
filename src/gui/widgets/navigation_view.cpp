#include "widgets/navigation_view.h"

#include "theme/theme.h"

#include <QButtonGroup>
#include <QPainter>

NavigationView::NavigationView(const QList<NavigationDestination> &destinations,
                               NavigationItem::Shape shape, QWidget *parent)
    : QWidget(parent)
    , m_group(new QButtonGroup(this))
{
    for (int i = 0; i < destinations.size(); ++i) {
        auto *item = new NavigationItem(destinations.at(i), shape, this);
        m_items.append(item);
        m_group->addButton(item, i);
    }
    if (!m_items.isEmpty())
        m_items.first()->setChecked(true);
    connect(m_group, &QButtonGroup::idClicked, this, &NavigationView::destinationSelected);
}

int NavigationView::selectedIndex() const
{
    return m_group->checkedId();
}

void NavigationView::setSelectedIndex(int index)
{
    if (auto *item = m_items.value(index))
        item->setChecked(true);
}

void NavigationView::setBadgeCount(int index, int count)
{
    if (auto *item = m_items.value(index))
        item->setBadgeCount(count);
}

NavigationItem *NavigationView::item(int index) const
{
    return m_items.value(index);
}

void NavigationView::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Theme::current().background);
}
