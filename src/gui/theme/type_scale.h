#pragma once

#include <QFont>

// The text styles of the kit, Material-like sizes in logical pixels, all in the theme's font
// families. Screens take a style from here instead of setting sizes of their own.
struct TypeScale
{
    QFont headlineSmall; // 24, bold: page headings
    QFont titleLarge;    // 20, bold, -0.3 spacing: app bar titles, sheet headings
    QFont titleMedium;   // 16, semi-bold: card and dialog titles
    QFont titleSmall;    // 14, semi-bold: list tile titles
    QFont bodyLarge;     // 16
    QFont bodyMedium;    // 14: the body text style
    QFont bodySmall;     // 12
    QFont labelLarge;    // 14, semi-bold: buttons
    QFont labelMedium;   // 12, semi-bold: navigation labels, section headers
    QFont labelSmall;    // 11, medium: badges, captions
    QFont monospace;     // 11: log text

    // The families every style uses, in fallback order.
    static QStringList uiFamilies();
    static QFont make(int pixelSize, QFont::Weight weight, qreal letterSpacing = 0);
    static TypeScale standard();
};
