/*
 * Paints one frame back to front: halo, rings, centre dot. The flashes are all pulse() at
 * different offsets into one bloom clock, which makes the light travel from the dot outwards,
 * while the fill level drives the arcs, their turning and the strength of the glow. Blurred layers
 * come from the cache with their shapes rounded to steps, so that neighbouring frames can reuse
 * them; crisp strokes and opacities use the exact values.
 */
#include "widgets/mark_painter.h"

#include "widgets/blur_cache.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <array>
#include <cmath>

namespace {
struct Ring
{
    double radius;
    double startDeg; // clockwise from the positive x axis
    // Whole turns, so a full mark rests at its starting angles; a negative value turns
    // anticlockwise.
    double turns;    // over a full fill
    // The last flash ends at 820 + 340 + 1800 = 2960 ms, the default bloom duration. A larger
    // offset needs a longer bloom, or that ring would stay partly lit when the clock stops.
    double bloomOffsetMs;
};

// Inner, middle, outer: the logo's three rings.
constexpr std::array<Ring, 3> rings{{
    {132, 130, 1, 280},
    {252, 40, -2, 540},
    {372, -50, 3, 820},
}};
constexpr double sweepDeg = 280;
constexpr double strokeUnits = 30;
constexpr double haloOffsetMs = 120;

double clamp01(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

QColor withOpacity(QColor colour, double opacity)
{
    // Scales the colour's own alpha, so a translucent colour stays translucent at opacity 1.
    colour.setAlphaF(float(colour.alphaF() * clamp01(opacity)));
    return colour;
}

void drawSprite(QPainter &painter, const BlurCache::Sprite &sprite, double opacity)
{
    painter.setOpacity(clamp01(opacity));
    sprite.draw(painter);
    // The crisp shapes painted next rely on full opacity.
    painter.setOpacity(1.0);
}

// What shapes a blurred sprite is rounded so that neighbouring frames share it; opacities stay
// exact. A flash in steps of 1/16, a blur in steps of 3 %, an arc in half degrees: below what
// the eye can tell apart in a glow.
double stepped(double flash)
{
    // 0.53 * 16 = 8.48 rounds to 8, giving 0.5.
    return std::round(flash * 16.0) / 16.0;
}

double steppedSigma(double sigma)
{
    constexpr double step = 0.0295588; // ln 1.03
    // Rounding the logarithm keeps the step at 3 % for small and large blurs alike; zero and below
    // have no logarithm and mean no blur.
    return sigma <= 0 ? 0 : std::exp(std::round(std::log(sigma) / step) * step);
}

double steppedSweep(double degrees)
{
    return std::round(degrees * 2.0) / 2.0;
}
} // namespace

QColor MarkPainter::trackColour(bool darkTheme)
{
    return darkTheme ? QColor::fromRgba(0xFF2C2C42) : QColor::fromRgba(0xFFD9D9E2);
}

double MarkPainter::pulse(double clockMs, double offsetMs)
{
    if (clockMs <= 0)
        return 0;
    const double a = clockMs - offsetMs;
    if (a <= 0)
        return 0;
    if (a < 340)
        return a / 340.0;
    const double d = (a - 340.0) / 1800.0;
    if (d >= 1)
        return 0;
    // Starts at 1 where the rise ends. With offset 120 and clock 1360, a is 1240 and d is 0.5,
    // which gives about 0.31.
    return std::pow(1.0 - d, 1.7);
}

QColor MarkPainter::towardsBloomWhite(const QColor &colour, double x)
{
    // x must stay within 0 to 1 to keep the channels valid. Alpha is blended too, so a translucent
    // colour turns opaque at the peak.
    const QColor white = QColor::fromRgba(bloomWhite);
    auto lerp = [x](int from, int to) {
        return int(std::lround(from + (to - from) * x));
    };
    return QColor(lerp(colour.red(), white.red()), lerp(colour.green(), white.green()),
                  lerp(colour.blue(), white.blue()), lerp(colour.alpha(), white.alpha()));
}

double MarkPainter::ringRotationDeg(int ring, double p)
{
    const double eased = QEasingCurve(QEasingCurve::InOutCubic).valueForProgress(clamp01(p));
    // At p = 0.25 the curve gives 0.0625, so the outer ring has turned 3 * 360 * 0.0625 = 67.5
    // degrees. The index is not checked and must be 0 to 2.
    return rings[size_t(ring)].turns * 360.0 * eased;
}

void MarkPainter::paint(QPainter &painter, const QRectF &box, qreal dpr, BlurCache &cache) const
{
    const QPointF centre = box.center();
    const double s = box.width() / 900.0;
    const double p = clamp01(progress);
    const double t = bloomClockMs;
    const QColor base = errorFlag ? error : primary;

    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);

    // 1. The halo behind everything.
    const double b = pulse(t, haloOffsetMs);
    // An empty mark without a flash skips the halo and its blur.
    if (p > 0.01 || b > 0) {
        const double sb = stepped(b);
        const auto sprite =
            cache.disc(centre, 372 * 0.92 * s, steppedSigma((20 * p + 12 + 26 * sb) * 1.6 * s),
                       towardsBloomWhite(base, sb), dpr);
        drawSprite(painter, sprite, 0.2 * p + 0.34 * b);
    }

    // 2. The rings: track, then glow and fill of the part already filled.
    for (int i = 0; i < 3; ++i) {
        const Ring &ring = rings[size_t(i)];
        const double start = ring.startDeg + ringRotationDeg(i, p);
        const double radius = ring.radius * s;
        // Each ring fills during its own third of p, the outer one first, against the direction of
        // the bloom. At p = 0.5 the outer ring is full, the middle one at 0.5 and the inner one at
        // 0.
        const double g = clamp01(3.0 * (p - (2.0 - i) / 3.0));
        const double hr = pulse(t, ring.bloomOffsetMs);

        const QColor trackColour = errorFlag ? withOpacity(error, 0.45) : track;
        painter.strokePath(BlurCache::arcPath(centre, radius, start, sweepDeg),
                           QPen(trackColour, strokeUnits * s, Qt::SolidLine, Qt::RoundCap));
        // An error shows only the tinted tracks, and a ring with no fill gets no flash.
        if (g <= 0.001 || errorFlag)
            continue;
        const double shr = stepped(hr);
        // The sprite is requested without centre or start angle; the painter's transform places
        // it, so a turning ring needs no new blur for each angle.
        const auto glow = cache.arc(
            radius, steppedSweep(g * sweepDeg), (strokeUnits + 24 * shr) * s,
            steppedSigma((3 * g + 2 + 9 * shr) * 2.4 * s), towardsBloomWhite(primary, shr), dpr);
        painter.save();
        painter.translate(centre);
        painter.rotate(start);
        drawSprite(painter, glow, 0.3 * g + 0.5 * hr);
        painter.restore();
        const QColor c = towardsBloomWhite(primary, hr);
        painter.strokePath(BlurCache::arcPath(centre, radius, start, g * sweepDeg),
                           QPen(c, (strokeUnits + 9 * hr) * s, Qt::SolidLine, Qt::RoundCap));
    }

    // 3. The centre dot.
    const double gd = errorFlag ? 0.0 : clamp01((p - 0.9) * 10.0);
    const double hd = pulse(t, 0);
    if (errorFlag || gd > 0.01 || hd > 0) {
        const QColor f = errorFlag ? error : towardsBloomWhite(primary, hd);
        const double radius = ((0.34 * (errorFlag ? 1.0 : gd) + 0.66) * 27 + 7 * hd) * s;
        if (gd > 0.02 || hd > 0) {
            const double shd = stepped(hd);
            const double glowRadius = ((0.34 * (errorFlag ? 1.0 : gd) + 0.66) * 27 + 7 * shd) * s;
            // Quarter steps of the radius let nearby frames share the glow, while the dot itself
            // keeps its exact radius.
            const auto glow = cache.disc(centre, std::round(glowRadius * 4.0) / 4.0,
                                         steppedSigma((5 * gd + 16 * shd) * 2.4 * s),
                                         errorFlag ? error : towardsBloomWhite(primary, shd), dpr);
            drawSprite(painter, glow, 0.75 * gd + 0.85 * hd);
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(f, errorFlag ? 0.6 : gd));
        painter.drawEllipse(centre, radius, radius);
    }
    painter.restore();
}
