#pragma once

#include <QColor>
#include <QRectF>

class BlurCache;
class QPainter;

// One frame of the power button's animated logo mark: a halo, three open rings whose tracks
// fill one after another while turning, a centre dot, and the bloom, a flash that runs from the
// dot outwards. Lengths are in a design space 900 units wide.
class MarkPainter final
{
public:
    static constexpr QRgb bloomWhite = 0xFFECFFF5;

    double progress = 0;     // the fill level; clamped to 0…1 when painting
    double bloomClockMs = 0; // time into the bloom; 0 for none
    QColor primary;
    QColor track;
    QColor error;
    bool errorFlag = false;

    // The track colour of a dark or a light theme.
    static QColor trackColour(bool darkTheme);

    // A new frame is needed exactly when one of the fields differs.
    bool shouldRepaint(const MarkPainter &previous) const { return !(*this == previous); }
    friend bool operator==(const MarkPainter &, const MarkPainter &) = default;

    // Paints the mark into the square `box`; blurred layers come from `cache` at `dpr`.
    void paint(QPainter &painter, const QRectF &box, qreal dpr, BlurCache &cache) const;

    // The shape of every flash: a 340 ms linear rise from `offset` into the clock, then a
    // decay of (1 − d)^1.7 over 1800 ms; 0 before and after.
    static double pulse(double clockMs, double offsetMs);
    // Linear interpolation of the channels from `colour` (x = 0) to the bloom white (x = 1).
    static QColor towardsBloomWhite(const QColor &colour, double x);
    // The turn of ring i at fill level p, in degrees clockwise.
    static double ringRotationDeg(int ring, double p);
};
