#pragma once

#include <QStringList>

class QFont;

// The fonts of the product. Inter is compiled into the client; scripts Inter lacks come from the
// host's Noto fonts, in this order of fallback:
// - "Noto Sans Arabic": Persian (a sans face that sits well beside Inter);
// - "Noto Sans CJK SC": Chinese;
// - "Noto Sans": anything else (Inter itself covers Latin and the Cyrillic of Russian and Kazakh).
class ThemeFonts final
{
public:
    // Registers once the embedded Inter faces the host lacks; true when every face is available.
    static bool install();
    // Loads the host faces `font` falls back to for Persian and for Chinese over the next turns,
    // one script a turn, so that the first text in either (the language picker shows both) does
    // not wait for the face to be found and opened.
    static void warmFallbacks(const QFont &font);
    static QStringList uiFamilies();
    static QStringList monospaceFamilies();
};
