/*
 * Sets a banner's visibility, holding back a show while the banner has no parent.
 */
#include "banners/banner_visibility.h"

#include <QWidget>

void setBannerShown(QWidget *banner, bool shown)
{
    if (!banner->parentWidget() && shown) {
        // Qt keeps an explicitly hidden widget hidden when it gets a parent; clearing the flag
        // cancels such an earlier hide.
        banner->setAttribute(Qt::WA_WState_ExplicitShowHide, false);
        return;
    }
    banner->setVisible(shown);
}
