#pragma once

#include "widgets/navigation_destination.h"
#include "widgets/navigation_item.h"

#include <QList>
#include <QWidget>

// What the navigation bar and rail share: one button per destination (each its own Tab stop;
// a click, Enter, Space or a screen reader's press chooses it), the selected index, the count
// badges, and the signal a user's choice sends.
class NavigationView : public QWidget
{
    Q_OBJECT

public:
    int selectedIndex() const;
    // Sets the highlight without reporting a choice.
    void setSelectedIndex(int index);
    void setBadgeCount(int index, int count);
    // New labels for the destinations, in order (a change of language).
    void setLabels(const QStringList &labels);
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
};
