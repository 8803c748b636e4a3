#pragma once

#include <QColor>

struct Theme;

// A colour of the theme by its role, for a widget that draws it later: the widget reads the role
// again from the current theme whenever the theme changes, so no screen keeps a colour of an old
// theme. Pass one of the roles below (or any function of the same shape).
using Ink = QColor (*)(const Theme &theme);

namespace Inks {
QColor onSurface(const Theme &theme);
QColor muted(const Theme &theme); // on-surface-variant
QColor primary(const Theme &theme);
QColor onPrimary(const Theme &theme);
QColor error(const Theme &theme);
QColor warningStrong(const Theme &theme); // the deep amber of warnings on a light ground
} // namespace Inks
