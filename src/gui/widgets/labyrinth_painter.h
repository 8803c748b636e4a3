#pragma once

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QRectF>

class QPainter;

// One open ring of the logo, in the logo's 1024-unit design space around its centre.
struct LabyrinthArc
{
    qreal radius = 0;
    qreal startDeg = 0; // clockwise from the positive x axis
    qreal sweepDeg = 0; // clockwise
};

// Draws the product's logo mark: three open concentric rings with round caps and a centre dot,
// in one colour. The power button animates the same three rings.
class LabyrinthPainter final
{
public:
    static constexpr qreal designSize = 1024;
    static constexpr qreal strokeFraction = 0.075; // of the tile's width
    static constexpr qreal dotRadius = 55;

    explicit LabyrinthPainter(QColor colour);

    const QColor &colour() const { return m_colour; }
    // Outer, middle, inner.
    static QList<LabyrinthArc> arcs();
    // The ring `arc` as a path in a square `box`, scaled from the design space.
    static QPainterPath arcPath(const LabyrinthArc &arc, const QRectF &box);

    void paint(QPainter &painter, const QRectF &box) const;
    bool shouldRepaint(const LabyrinthPainter &previous) const
    {
        return previous.m_colour != m_colour;
    }

private:
    QColor m_colour;
};
