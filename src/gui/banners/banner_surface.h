#pragma once

#include <QColor>

struct Theme;

// The background of every banner over the connect screen: `tint` composited source-over onto
// the theme's surface colour, so the tint's own opacity is the blend factor (a tint at 12 %
// gives 12 % tint and 88 % surface); over an opaque surface the result is opaque.
QColor bannerSurface(const Theme &theme, const QColor &tint);
