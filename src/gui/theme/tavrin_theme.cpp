/*
 * Turns an accent into a complete light or dark theme. Each public function fills a colour scheme,
 * mostly with fixed colours, and hands it with the surface colours to one shared builder. The
 * builder derives the tints, divider and scrim, then makes the palette and style sheet from the
 * filled theme. Radii and spacing keep their defaults.
 */
#include "theme/tavrin_theme.h"

#include "theme/theme_palette.h"
#include "theme/theme_style_sheet.h"

namespace {

// What both themes share: surfaces derived from the scheme, the type scale, radii, spacing, and
// the palette and style sheet the application applies.
Theme _buildTheme(const ColorScheme &scheme, ThemeBrightness brightness, const QColor &background,
                  const QColor &card, const QColor &field, const QColor &snackBar,
                  const QColor &onSnackBar)
{
    Theme theme;
    theme.colors = scheme;
    // The schemes passed in leave this at its default, light; without the assignment the dark
    // theme's isDark() would answer false.
    theme.colors.brightness = brightness;
    theme.background = background;
    theme.card = card;
    theme.field = field;
    theme.snackBar = snackBar;
    theme.onSnackBar = onSnackBar;
    theme.divider = scheme.outlineVariant;
    // The alpha is multiplied, not replaced: an accent that is itself half transparent gives 0.06
    // here.
    theme.selectedTint = withOpacity(scheme.primary, 0.12);
    theme.hoverTint = withOpacity(scheme.onSurface, 0.06);
    theme.pressedTint = withOpacity(scheme.onSurface, 0.10);
    // Black at 140/255, about 55 %, over dark screens and 102/255, 40 %, over light ones.
    theme.scrim =
        brightness == ThemeBrightness::dark ? QColor(0, 0, 0, 0x8C) : QColor(0, 0, 0, 0x66);
    theme.type = TypeScale::standard();
    // Both calls read the theme built so far, so a colour assigned after them would be missing
    // from the palette and the sheet.
    theme.palette = themePalette(theme);
    theme.styleSheet = ThemeStyleSheet::build(theme);
    return theme;
}

} // namespace

Theme tavrinLightTheme(const QColor &accent)
{
    ColorScheme s;
    s.primary = accent;
    s.onPrimary = argb(0xFFFFFFFF);
    s.secondary = argb(0xFFFF8F00);
    s.onSecondary = argb(0xFFFFFFFF);
    s.error = argb(0xFFD32F2F);
    s.onError = argb(0xFFFFFFFF);
    s.surface = argb(0xFFFFFFFF);
    s.onSurface = argb(0xFF1A1A2E);
    // A translucent accent, so what lies beneath shows through; the dark theme uses an opaque
    // fixed colour instead.
    s.primaryContainer = withOpacity(accent, 0.1);
    s.onPrimaryContainer = argb(0xFF00C853);
    s.secondaryContainer = withOpacity(argb(0xFFFFC107), 0.12);
    s.onSecondaryContainer = argb(0xFFFF8F00);
    s.tertiary = argb(0xFF448AFF);
    s.onTertiary = argb(0xFFFFFFFF);
    s.onSurfaceVariant = argb(0xFF555568);
    s.outline = argb(0xFF8E8E9E);
    s.outlineVariant = argb(0xFFCCCCD0);
    s.shadow = QColor(0, 0, 0, 0x1F);
    s.inverseSurface = argb(0xFF1A1A2E);
    s.onInverseSurface = argb(0xFFE8E8EB);
    s.surfaceTint = argb(0xFF00C853);
    return _buildTheme(s, ThemeBrightness::light, argb(0xFFF5F5F7), argb(0xFFFFFFFF),
                       argb(0xFFF5F5F7), argb(0xFF1A1A2E), argb(0xFFFFFFFF));
}

Theme tavrinDarkTheme(const QColor &accent)
{
    ColorScheme s;
    s.primary = accent;
    s.onPrimary = argb(0xFF12121F);
    s.secondary = argb(0xFFFFC107);
    s.onSecondary = argb(0xFF12121F);
    s.error = argb(0xFFFF5252);
    s.onError = argb(0xFFFFFFFF);
    s.surface = argb(0xFF1A1A2E);
    s.onSurface = argb(0xFFE8E8EB);
    s.primaryContainer = argb(0xFF0D2818);
    s.onPrimaryContainer = argb(0xFF69F0AE);
    s.secondaryContainer = withOpacity(argb(0xFFFF8F00), 0.15);
    s.onSecondaryContainer = argb(0xFFFFE082);
    s.tertiary = argb(0xFF448AFF);
    s.onTertiary = argb(0xFFFFFFFF);
    s.onSurfaceVariant = argb(0xFF8E8E9E);
    s.outline = argb(0xFF3A3A50);
    s.outlineVariant = argb(0xFF2A2A3E);
    s.shadow = argb(0xFF000000);
    s.inverseSurface = argb(0xFFF5F5F7);
    s.onInverseSurface = argb(0xFF1A1A2E);
    s.surfaceTint = accent;
    // The colours go by position: background, card, field, snack bar and its text. Cards and
    // fields share one here; in the light theme fields match the background.
    return _buildTheme(s, ThemeBrightness::dark, argb(0xFF12121F), argb(0xFF222236),
                       argb(0xFF222236), argb(0xFF2A2A3E), argb(0xFFE8E8EB));
}
