#pragma once

#include <QColor>
#include <QRect>
#include <QSize>

#include <optional>

class QPainter;

// Dims the window except a rounded hole around the tour's target, and outlines the hole.
struct SpotlightPainter
{
    static constexpr int margin = 10; // around the target
    static constexpr qreal radius = 12;
    static constexpr qreal outlineWidth = 1.5;
    static constexpr qreal outlineOpacity = 0.85;
    static constexpr qreal scrimOpacity = 0.72;

    std::optional<QRect> hole;
    QColor scrim;
    QColor outline;

    // Black at 72 %, outlined in `outline` (the theme's primary).
    static SpotlightPainter over(std::optional<QRect> hole, const QColor &outline);

    // The hole around a target's rectangle in the painted area's coordinates: the rectangle grown
    // by the margin on every side, each edge clamped to the area. None without a target.
    static std::optional<QRect> holeAround(const std::optional<QRect> &target, QSize area);

    void paint(QPainter &painter, QSize size) const;
    bool shouldRepaint(const SpotlightPainter &previous) const;
};
