/*
 * Creates one button per destination and keeps their check marks in step. Those marks are the only
 * record of the selection: selectedIndex() searches for the checked item and setSelectedIndex()
 * rewrites them all. A click passes through setSelectedIndex() and then emits the signal, while a
 * call from code moves the highlight alone.
 */
#include "widgets/navigation_view.h"

#include "theme/theme.h"

#include <QPainter>

NavigationView::NavigationView(const QList<NavigationDestination> &destinations,
                               NavigationItem::Shape shape, QWidget *parent)
    : QWidget(parent)
{
    // No button group: an exclusive one would leave only the selected item in the Tab order.
    for (int i = 0; i < destinations.size(); ++i) {
        auto *item = new NavigationItem(destinations.at(i), shape, this);
        m_items.append(item);
        // The highlight moves before the signal goes out, so a receiver that asks selectedIndex()
        // gets the new choice.
        connect(item, &QAbstractButton::clicked, this, [this, i] {
            setSelectedIndex(i);
            emit destinationSelected(i);
        });
    }
    setSelectedIndex(0);
}

int NavigationView::selectedIndex() const
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i)->isChecked())
            return i;
    }
    return -1;
}

void NavigationView::setSelectedIndex(int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    for (int i = 0; i < m_items.size(); ++i)
        m_items.at(i)->setChecked(i == index);
}

void NavigationView::setLabels(const QStringList &labels)
{
    // A shorter list leaves the remaining labels as they are; surplus entries are ignored.
    for (int i = 0; i < m_items.size() && i < labels.size(); ++i)
        m_items.at(i)->setLabel(labels.at(i));
}

void NavigationView::setBadgeCount(int index, int count)
{
    // value() gives null for an index out of range, which makes such a call do nothing.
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
