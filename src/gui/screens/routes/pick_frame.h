#pragma once

#include <QRectF>

class QPainter;

// The frame of a pickable card: the card surface, and when highlighted a green border 1.5 units
// wide over a faint green tint of `tint`; otherwise a 1-unit outline.
struct PickFrame
{
    bool highlighted = false;
    qreal tint = 0.06;
    bool hover = false;
    bool pressed = false;
    bool keyboardFocus = false;

    void paint(QPainter &p, const QRectF &area) const;
};
