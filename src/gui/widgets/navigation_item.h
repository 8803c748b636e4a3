#pragma once

#include "widgets/navigation_destination.h"

#include <QAbstractButton>

class Badge;

// One destination button of the navigation bar (icon over label) or the extended rail (icon
// beside label), with the indicator pill behind the icon when selected and an optional count
// badge. Used by NavigationBar and NavigationRail, which move the selection to a pressed item.
// Screen readers see a tab that a press selects.
class NavigationItem final : public QAbstractButton
{
    Q_OBJECT

public:
    enum class Shape
    {
        bar,
        rail
    };

    NavigationItem(const NavigationDestination &destination, Shape shape, QWidget *parent);
    Q_DISABLE_COPY_MOVE(NavigationItem)

    void setLabel(const QString &label);
    void setBadgeCount(int count);
    Badge *badge() const { return m_badge; }
    // Where the icon is drawn, in this widget's coordinates (for tour anchors).
    QRect iconRect() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void nextCheckState() override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QRect indicatorRect() const;
    void placeBadge();

    NavigationDestination m_destination;
    Shape m_shape;
    Badge *m_badge;
    bool m_hover = false;
};
