#pragma once

#include "theme/color_scheme.h"
#include "theme/radii.h"
#include "theme/spacing.h"
#include "theme/type_scale.h"

#include <QPalette>
#include <QString>

// Everything a screen needs to look like the product: the colour scheme, the surfaces the tables
// name beside it, text styles, radii, spacing, and what the application applies from them (a
// palette and one generated style sheet). Built by tavrinLightTheme / tavrinDarkTheme.
struct Theme
{
    ColorScheme colors;
    QColor background;   // screens, app bars, the navigation bar and rail
    QColor card;         // cards, sheets, dialogs
    QColor field;        // filled text fields
    QColor snackBar;     // snack-bar background
    QColor onSnackBar;   // snack-bar text
    QColor divider;      // dividers, thickness 1
    QColor selectedTint; // primary at 12 %: selected segments, the navigation indicator
    QColor hoverTint;    // on-surface at 6 %: hover of flat controls
    QColor pressedTint;  // on-surface at 10 %
    QColor scrim;        // behind sheets and dialogs
    TypeScale type;
    Radii radii;
    Spacing spacing;
    QPalette palette;
    QString styleSheet;

    bool isDark() const { return colors.brightness == ThemeBrightness::dark; }

    // Colours that mean the same on every screen.
    static QColor good() { return argb(0xFF00E676); }    // connected, good values
    static QColor warning() { return argb(0xFFFFC107); } // work in progress, warnings
    static QColor warningStrong() { return argb(0xFFFF8F00); }
    // The built-in brand's accent, until a brand says otherwise.
    static QColor defaultAccent() { return argb(0xFF00E676); }
    // The muted text colour: on-surface-variant.
    QColor muted() const { return colors.onSurfaceVariant; }

    // The theme the application shows now (the light theme of the default accent until the shell
    // applies one). Widgets paint from it; a theme change rebuilds the screens.
    static const Theme &current();
    static void setCurrent(const Theme &theme);
};
