/*
 * Maps the theme's surfaces and scheme colours onto Qt's palette roles, first for every colour
 * group at once, then with faded text for the disabled group.
 */
#include "theme/theme_palette.h"

#include "theme/theme.h"

QPalette themePalette(const Theme &theme)
{
    const ColorScheme &c = theme.colors;
    QPalette p;
    p.setColor(QPalette::Window, theme.background);
    p.setColor(QPalette::WindowText, c.onSurface);
    p.setColor(QPalette::Base, theme.card);
    p.setColor(QPalette::AlternateBase, theme.background);
    p.setColor(QPalette::Text, c.onSurface);
    p.setColor(QPalette::Button, theme.card);
    p.setColor(QPalette::ButtonText, c.onSurface);
    p.setColor(QPalette::BrightText, c.error);
    p.setColor(QPalette::Highlight, c.primary);
    p.setColor(QPalette::HighlightedText, c.onPrimary);
    p.setColor(QPalette::ToolTipBase, c.inverseSurface);
    p.setColor(QPalette::ToolTipText, c.onInverseSurface);
    p.setColor(QPalette::PlaceholderText, c.onSurfaceVariant);
    // Visited links look the same as new ones.
    p.setColor(QPalette::Link, c.primary);
    p.setColor(QPalette::LinkVisited, c.primary);
    // The roles styles draw bevels and frames with, from lightest to darkest; Mid and Dark share
    // the outline colour.
    p.setColor(QPalette::Light, theme.card);
    p.setColor(QPalette::Midlight, c.outlineVariant);
    p.setColor(QPalette::Mid, c.outline);
    p.setColor(QPalette::Dark, c.outline);
    p.setColor(QPalette::Shadow, c.shadow);
    const QColor disabledText = withOpacity(c.onSurface, 0.38);
    // This has to follow the calls above: setColor without a group writes the disabled group too
    // and would overwrite the faded text.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabledText);
    return p;
}
