/*
 * Builds the kit's fonts from the families ThemeFonts supplies. standard() passes size, weight and
 * spacing to make() for the text styles, and sets up the monospace font by itself because it needs
 * other families.
 */
#include "theme/type_scale.h"

#include "theme/theme_fonts.h"

QStringList TypeScale::uiFamilies()
{
    return ThemeFonts::uiFamilies();
}

QFont TypeScale::make(int pixelSize, QFont::Weight weight, qreal letterSpacing)
{
    QFont font;
    font.setFamilies(uiFamilies());
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    // Spacing is in pixels, not percent; at 0 the font keeps its default spacing type.
    if (letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    // Full hinting blurs less at the small sizes of labels on a standard-density screen.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

TypeScale TypeScale::standard()
{
    TypeScale t;
    t.headlineSmall = make(24, QFont::Bold, -0.3);
    t.titleLarge = make(20, QFont::Bold, -0.3);
    t.titleMedium = make(16, QFont::DemiBold);
    t.titleSmall = make(14, QFont::DemiBold);
    t.bodyLarge = make(16, QFont::Normal);
    t.bodyMedium = make(14, QFont::Normal);
    t.bodySmall = make(12, QFont::Normal);
    t.labelLarge = make(14, QFont::DemiBold);
    t.labelMedium = make(12, QFont::DemiBold);
    t.labelSmall = make(11, QFont::Medium);
    t.monospace.setFamilies(ThemeFonts::monospaceFamilies());
    // Guides Qt to a fixed-width substitute when none of the families is installed.
    t.monospace.setStyleHint(QFont::Monospace);
    t.monospace.setPixelSize(11);
    return t;
}
