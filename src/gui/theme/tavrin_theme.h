#pragma once

#include "theme/theme.h"

// The product's two themes around a brand's accent colour.
Theme tavrinLightTheme(const QColor &accent);
Theme tavrinDarkTheme(const QColor &accent);
