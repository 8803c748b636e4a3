/*
 * Paints a card's fill, state tints and outline in one pass from the current theme, then gives the
 * painter back in the state it came in.
 */
#include "screens/routes/pick_frame.h"

#include "screens/routes/route_colors.h"
#include "theme/theme.h"

#include <QPainter>
#include <QPainterPath>

void PickFrame::paint(QPainter &p, const QRectF &area) const
{
    const Theme &theme = Theme::current();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal border = highlighted ? 1.5 : 1.0;
    // A pen straddles its path, so half the border is taken off each side: 1.5 gives an inset of
    // 0.75.
    const QRectF box = area.adjusted(border / 2, border / 2, -border / 2, -border / 2);
    QPainterPath card;
    card.addRoundedRect(box, theme.radii.card, theme.radii.card);
    p.fillPath(card, theme.card);
    QColor green = RouteColors::selected();
    if (highlighted) {
        QColor wash = green;
        wash.setAlphaF(tint);
        p.fillPath(card, wash);
    }
    if (pressed)
        p.fillPath(card, theme.pressedTint);
    else if (hover)
        p.fillPath(card, theme.hoverTint);
    if (keyboardFocus)
        p.setPen(QPen(theme.colors.primary, 2));
    else
        p.setPen(QPen(highlighted ? green : theme.colors.outlineVariant, border));
    p.drawPath(card);
    p.restore();
}
