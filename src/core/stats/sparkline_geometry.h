#pragma once

#include <QList>
#include <QRectF>

// The bars of the daily-traffic chart on a canvas of `size`: one slot per value, a bar 0.8 of
// the slot wide and centred in it, as tall as its share of the largest value and at least one
// unit, standing on the bottom edge. No bars when there are no values or none above 0.
struct SparklineGeometry final
{
    static QList<QRectF> bars(const QList<qint64> &values, const QSizeF &size);
};
