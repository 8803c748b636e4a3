#pragma once

#include <QAccessibleWidget>

class NavigationItem;

// What a screen reader sees of a navigation item: a page tab, selected while its destination is
// shown, whose press (or toggle) chooses it exactly as a click does.
class NavigationItemAccessible final : public QAccessibleWidget
{
public:
    explicit NavigationItemAccessible(NavigationItem *item);

    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;
    QStringList keyBindingsForAction(const QString &actionName) const override;
};
