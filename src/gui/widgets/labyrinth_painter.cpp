/*
 * Scales rings given in a 1024-unit space to the box's width and strokes them. arcs() holds the
 * geometry, arcPath() fits one ring to a box, and paint() strokes the rings and adds the dot.
 */
#include "widgets/labyrinth_painter.h"

#include <QPainter>

#include <numbers>

namespace {
constexpr qreal kSweepDeg = 279;

qreal degrees(qreal radians)
{
    return radians * 180.0 / std::numbers::pi;
}
} // namespace

LabyrinthPainter::LabyrinthPainter(QColor colour)
    : m_colour(std::move(colour))
{
}

QList<LabyrinthArc> LabyrinthPainter::arcs()
{
    // The starts come to about -50, 40 and 130 degrees, so the 81-degree gap moves a quarter turn
    // from one ring to the next.
    return {
        {372, degrees(-0.873), kSweepDeg},
        {252, degrees(0.698), kSweepDeg},
        {132, degrees(2.269), kSweepDeg},
    };
}

QPainterPath LabyrinthPainter::arcPath(const LabyrinthArc &arc, const QRectF &box)
{
    const qreal scale = box.width() / designSize;
    const qreal r = arc.radius * scale;
    const QPointF centre = box.center();
    const QRectF circle(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
    // QPainterPath counts angles counter-clockwise; the logo's are clockwise.
    QPainterPath path;
    path.arcMoveTo(circle, -arc.startDeg);
    path.arcTo(circle, -arc.startDeg, -arc.sweepDeg);
    return path;
}

void LabyrinthPainter::paint(QPainter &painter, const QRectF &box) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is 0.075 × 1024 = 76.8 units wide, so the outer ring reaches 372 + 38.4 = 410.4 of
    // the 512 available.
    const QPen pen(m_colour, strokeFraction * box.width(), Qt::SolidLine, Qt::RoundCap);
    for (const LabyrinthArc &arc : arcs())
        painter.strokePath(arcPath(arc, box), pen);
    const qreal dot = dotRadius * box.width() / designSize;
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_colour);
    painter.drawEllipse(box.center(), dot, dot);
    painter.restore();
}
