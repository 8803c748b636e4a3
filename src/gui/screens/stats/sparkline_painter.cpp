/*
 * Keeps a list of values and turns it into bars anew at each paint, so a resize needs no
 * bookkeeping. SparklineGeometry gives the rectangles for the current size, and paintEvent() fills
 * them, mirrored in a right-to-left layout.
 */
#include "screens/stats/sparkline_painter.h"

#include "stats/sparkline_geometry.h"
#include "theme/theme.h"

#include <QEvent>
#include <QPainter>

SparklinePainter::SparklinePainter(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("sparkline"));
    setFixedHeight(chartHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SparklinePainter::setValues(const QList<qint64> &values)
{
    if (values == m_values)
        return;
    m_values = values;
    update();
}

QList<QRectF> SparklinePainter::bars() const
{
    return SparklineGeometry::bars(m_values, size());
}

void SparklinePainter::paintEvent(QPaintEvent *)
{
    const QList<QRectF> shown = bars();
    if (shown.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::current().colors.primary);
    // Days run along the reading direction.
    const bool mirrored = layoutDirection() == Qt::RightToLeft;
    for (QRectF bar : shown) {
        // The old right edge becomes the new distance from the left: in a width of 100, a bar from
        // 10 to 30 moves to 70 to 90.
        if (mirrored)
            bar.moveLeft(width() - bar.right());
        p.drawRoundedRect(bar, 2, 2);
    }
}

void SparklinePainter::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange)
        update();
}
