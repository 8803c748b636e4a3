#include "stats/sparkline_geometry.h"

#include <algorithm>

QList<QRectF> SparklineGeometry::bars(const QList<qint64> &values, const QSizeF &size)
{
    QList<QRectF> out;
    if (values.isEmpty())
        return out;
    qint64 largest = 0;
    for (qint64 v : values)
        largest = std::max(largest, v);
    if (largest <= 0)
        return out;
    const double slot = size.width() / double(values.size());
    const double height = size.height();
    out.reserve(values.size());
    for (qsizetype i = 0; i < values.size(); ++i) {
        const double h = std::max<double>(values.at(i), 0) / double(largest) * height;
        // At least one unit, standing on the bottom edge: a zero day still shows, inside the
        // canvas rather than just below it.
        const double shown = std::max(h, 1.0);
        out.append(QRectF(double(i) * slot + 0.1 * slot, height - shown, 0.8 * slot, shown));
    }
    return out;
}
