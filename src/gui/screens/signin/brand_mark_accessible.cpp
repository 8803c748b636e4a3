/*
 * Presents the mark as a graphic and turns the show-menu action into the widget's longPressed()
 * signal; other actions keep their QAccessibleWidget handling.
 */
#include "screens/signin/brand_mark_accessible.h"

#include "screens/signin/brand_mark.h"

BrandMarkAccessible::BrandMarkAccessible(BrandMark *mark)
    : QAccessibleWidget(mark, QAccessible::Graphic)
{
}

QStringList BrandMarkAccessible::actionNames() const
{
    return QAccessibleWidget::actionNames() << showMenuAction();
}

void BrandMarkAccessible::doAction(const QString &actionName)
{
    if (actionName == showMenuAction()) {
        // The cast holds because the constructor takes only a BrandMark.
        emit static_cast<BrandMark *>(widget())->longPressed();
        return;
    }
    QAccessibleWidget::doAction(actionName);
}
