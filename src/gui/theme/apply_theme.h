#pragma once

struct Theme;

// Makes `theme` the application's look: the current theme, the palette, the style sheet and the
// default font (installing the embedded fonts on first use). Screens built afterwards follow it.
void applyTheme(const Theme &theme);
// The same without installing the fonts, for a frame whose first screen draws no text: loading
// the font database takes several milliseconds, which then come after the first frame.
void applyThemeLook(const Theme &theme);
