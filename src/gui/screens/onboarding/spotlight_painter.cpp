/*
 * Paints a dimming layer with an optional hole in it. holeAround() derives the hole from a
 * target's rectangle, over() combines it with the colours, and paint() fills the area around the
 * hole before stroking its edge; without a hole the whole area is dimmed.
 */
#include "screens/onboarding/spotlight_painter.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

SpotlightPainter SpotlightPainter::over(std::optional<QRect> hole, const QColor &outline)
{
    QColor scrim(Qt::black);
    scrim.setAlphaF(scrimOpacity);
    return SpotlightPainter{hole, scrim, outline};
}

std::optional<QRect> SpotlightPainter::holeAround(const std::optional<QRect> &target, QSize area)
{
    if (!target)
        return std::nullopt;
    // Edges as lines (left, top, right, bottom), so that clamping keeps a hole that touches the
    // area's far edge exactly at it.
    const int left = std::clamp(target->left() - margin, 0, area.width());
    const int top = std::clamp(target->top() - margin, 0, area.height());
    // Computed from left + width because QRect::right() is one less. A target at 5, 20 wide, in an
    // area 100 wide gives edges 0 and 35.
    const int right = std::clamp(target->left() + target->width() + margin, 0, area.width());
    const int bottom = std::clamp(target->top() + target->height() + margin, 0, area.height());
    return QRect(left, top, right - left, bottom - top);
}

void SpotlightPainter::paint(QPainter &painter, QSize size) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath area;
    area.addRect(QRectF(QPointF(0, 0), QSizeF(size)));
    if (!hole) {
        painter.fillPath(area, scrim);
        painter.restore();
        return;
    }
    QPainterPath cut;
    cut.addRoundedRect(QRectF(*hole), radius, radius);
    painter.fillPath(area.subtracted(cut), scrim);
    QColor line = outline;
    // Scales the colour's own alpha, so an outline that is already translucent becomes fainter
    // still.
    line.setAlphaF(outlineOpacity * outline.alphaF());
    painter.setPen(QPen(line, outlineWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(cut);
    painter.restore();
}

bool SpotlightPainter::shouldRepaint(const SpotlightPainter &previous) const
{
    return hole != previous.hole || scrim != previous.scrim || outline != previous.outline;
}
