/*
 * Presents a navigation item to assistive technology as a page tab: its checked state is reported
 * as the selection, and a press goes through the button's own click.
 */
#include "widgets/navigation_item_accessible.h"

#include "widgets/navigation_item.h"

NavigationItemAccessible::NavigationItemAccessible(NavigationItem *item)
    : QAccessibleWidget(item, QAccessible::PageTab)
{
}

QAccessible::State NavigationItemAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    const auto *item = static_cast<const NavigationItem *>(widget());
    state.selectable = true;
    state.selected = item->isChecked();
    state.checkable = true;
    state.checked = item->isChecked();
    return state;
}

QStringList NavigationItemAccessible::actionNames() const
{
    QStringList names = QAccessibleWidget::actionNames();
    // Put first, and offered only while the item is enabled.
    if (widget()->isEnabled())
        names.prepend(pressAction());
    return names;
}

void NavigationItemAccessible::doAction(const QString &actionName)
{
    auto *item = static_cast<NavigationItem *>(widget());
    // A disabled item falls through to the base class. Toggle acts like press: click() notifies
    // the view, and clicking a selected item doesn't unselect it.
    if ((actionName == pressAction() || actionName == toggleAction()) && item->isEnabled()) {
        item->click();
        return;
    }
    QAccessibleWidget::doAction(actionName);
}

QStringList NavigationItemAccessible::keyBindingsForAction(const QString &actionName) const
{
    if (actionName == pressAction())
        return {QStringLiteral("Space")};
    return QAccessibleWidget::keyBindingsForAction(actionName);
}
