#pragma once

#include <QList>
#include <QStringList>

#include <functional>

class QFont;

// The fonts of the product. Inter is compiled into the client; scripts Inter lacks come from the
// host's Noto fonts, in this order of fallback:
// - "Noto Sans Arabic": Persian (a sans face that sits well beside Inter);
// - "Noto Sans CJK SC": Chinese;
// - "Noto Sans": anything else (Inter itself covers Latin and the Cyrillic of Russian and Kazakh).
class ThemeFonts final
{
public:
    // Runs a step on a later turn of the event loop, one of its own.
    using Later = std::function<void(std::function<void()>)>;

    // Registers once the embedded Inter faces the host lacks; true when every face is available.
    static bool install();
    // Loads the host faces `fonts` fall back to for Persian and for Chinese over turns that
    // `later` gives, apart, each face opened on a turn of its own, then one font and script a turn,
    // so that the first text in either (the language picker shows both, then every style shows the
    // new language) does not wait for its face to be found and opened. The first fonts first; only
    // the first call warms.
    static void warmFallbacks(const QList<QFont> &fonts, const Later &later);
    static QStringList uiFamilies();
    static QStringList monospaceFamilies();
};
