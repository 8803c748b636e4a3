/*
 * Measures contrast from the relative luminance of both colours, and shifts an ink's HSL lightness
 * toward black or white in fiftieths until the measured ratio suffices.
 */
#include "theme/contrast.h"

#include <algorithm>
#include <cmath>

namespace {
double luminance(const QColor &c)
{
    const auto linear = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}
} // namespace

double Contrast::ratio(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor Contrast::readable(const QColor &ink, const QColor &ground, double wanted)
{
    if (ratio(ink, ground) >= wanted)
        return ink;
    const QColor hsl = ink.toHsl();
    // Black and white contrast about equally with a ground near 0.18, roughly 4.6 to 1 ((0.18 +
    // 0.05) / 0.05), so the end chosen here reaches the default 4.5.
    const bool darken = luminance(ground) > 0.18;
    constexpr int steps = 50;
    for (int i = 1; i <= steps; ++i) {
        const double t = double(i) / steps;
        const double from = hsl.lightnessF();
        const double lightness = darken ? from * (1 - t) : from + (1 - from) * t;
        const QColor tried =
            QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), float(lightness), ink.alphaF());
        if (ratio(tried, ground) >= wanted)
            return tried;
    }
    // Even the last step, full black or white, fell short of `wanted`.
    return darken ? QColor(Qt::black) : QColor(Qt::white);
}
