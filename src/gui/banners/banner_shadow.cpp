/*
 * Gives one shadow, whose sigma works out at 6.2735.
 */
#include "banners/banner_shadow.h"

QList<BoxShadow> bannerShadow()
{
    return {BoxShadow{QColor::fromRgbF(0, 0, 0, 0.16f), QPointF(0, 3), 10}};
}
