#pragma once

#include "widgets/navigation_destination.h"
#include "widgets/navigation_item.h"

#include <QList>
#include <QWidget>

class QButtonGroup;

// What the navigation bar and rail share: one exclusive button per destination, the selected
// index, the count badges, and the signal a user's choice sends.
class NavigationView : public QWidget
{
    Q_OBJECT

public:
    int selectedIndex() const;
    // Sets the highlight without reporting a choice.
    void setSelectedIndex(int index);
    void setBadgeCount(int index, int count);
    NavigationItem *item(int index) const;
    int count() const { return int(m_items.size()); }

signals:
    // A user chose a destination (also the selected one again).
    void destinationSelected(int index);

protected:
    NavigationView(const QList<NavigationDestination> &destinations, NavigationItem::Shape shape,
                   QWidget *parent);
    void paintEvent(QPaintEvent *event) override;

    const QList<NavigationItem *> &items() const { return m_items; }

private:
    QList<NavigationItem *> m_items;
    QButtonGroup *m_group;
};
