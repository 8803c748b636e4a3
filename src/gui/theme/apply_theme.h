#pragma once

struct Theme;

// Makes `theme` the application's look: the current theme, the palette, the style sheet and the
// default font (installing the embedded fonts on first use). Screens built afterwards follow it;
// the widgets shown now are restyled at once, the hidden ones when they are next shown.
void applyTheme(const Theme &theme);
// The same without installing the fonts, for a frame whose first screen draws no text: loading
// the font database takes several milliseconds, which then come after the first frame.
void applyThemeLook(const Theme &theme);
// Keeps `theme`'s style sheet for a later switch to its brightness, so that the switch restyles
// only what is shown; nothing changes now.
void prepareThemeLook(const Theme &theme);
// The same for a theme kept after a look was shown: the application's sheet takes it now, which
// restyles every widget once.
void addThemeLook(const Theme &theme);
