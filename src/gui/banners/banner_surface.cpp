/*
 * Mixes two colours that may both be translucent, weighting each channel by its share of the
 * resulting alpha.
 */
#include "banners/banner_surface.h"

#include "theme/theme.h"

QColor bannerSurface(const Theme &theme, const QColor &tint)
{
    const QColor &below = theme.colors.surface;
    const qreal ta = tint.alphaF();
    const qreal ba = below.alphaF() * (1.0 - ta);
    const qreal a = ta + ba;
    // With both colours fully transparent, the division in channel would be by zero.
    if (a <= 0)
        return QColor(0, 0, 0, 0);
    auto channel = [&](qreal top, qreal bottom) {
        return (top * ta + bottom * ba) / a;
    };
    return QColor::fromRgbF(float(channel(tint.redF(), below.redF())),
                            float(channel(tint.greenF(), below.greenF())),
                            float(channel(tint.blueF(), below.blueF())), float(a));
}
