#pragma once

#include <QPalette>

struct Theme;

// The palette of a theme, for every standard widget that the style sheet does not restyle.
QPalette themePalette(const Theme &theme);
