#pragma once

#include <QColor>
#include <QList>
#include <QPointF>

// One shadow under a box, as a banner card paints it.
struct BoxShadow
{
    QColor color;
    QPointF offset;
    qreal blurRadius = 0;

    // The Gaussian sigma of the blur radius: radius × 0.57735 + 0.5.
    qreal sigma() const { return blurRadius * 0.57735 + 0.5; }
};

// The shadow of the kill-switch banners: black at 16 %, 3 px down, blur radius 10.
QList<BoxShadow> bannerShadow();
