#pragma once

#include <functional>

struct Theme;

// Makes `theme` the application's look: the current theme, the palette, the style sheet and the
// default font (installing the embedded fonts on first use). Screens built afterwards follow it;
// the widgets shown now are restyled at once, the hidden ones when they are next shown.
void applyTheme(const Theme &theme);
// The same without installing the fonts, for a frame whose first screen draws no text: loading
// the font database takes several milliseconds, which then come after the first frame.
void applyThemeLook(const Theme &theme);
// The same, restyling the widgets shown over the next turns of the event loop instead of at once,
// for a window covered meanwhile (the theme's cross-fade); `done` runs once they are restyled.
void applyThemeLookInSteps(const Theme &theme, std::function<void()> done);
// The same without the style sheet, for a first frame that no rule of the sheet styles: parsing
// the sheet and styling with it take several milliseconds, which then come after that frame. The
// sheet joins with completeThemeLook(), or with the next look applied. An application that has a
// sheet already takes the new one at once.
void applyThemePalette(const Theme &theme);
// Gives the application the style sheet applyThemePalette() held back; nothing when none is held.
void completeThemeLook();
// Keeps `theme`'s style sheet for a later switch to its brightness, so that the switch restyles
// only what is shown; nothing changes now.
void prepareThemeLook(const Theme &theme);
// The same for the theme `make` makes (dark or not), made only when completeThemeLook() gives the
// application the sheet held back, which then holds both looks: what is built after that is not
// restyled when this one is added.
void prepareThemeLookLater(bool dark, std::function<Theme()> make);
// The same for a theme kept after a look was shown: the application's sheet takes it now, which
// restyles every widget once.
void addThemeLook(const Theme &theme);
