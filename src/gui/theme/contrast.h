#pragma once

#include <QColor>

// Contrast of colours as the web's accessibility guidelines measure it.
namespace Contrast {
// From 1 (the same) to 21 (black on white); the colours are taken as opaque.
double ratio(const QColor &a, const QColor &b);
// `ink` itself when it reads on `ground` at `wanted`; otherwise the same hue taken darker on a
// light ground or lighter on a dark one, just as far as it needs.
QColor readable(const QColor &ink, const QColor &ground, double wanted = 4.5);
} // namespace Contrast
