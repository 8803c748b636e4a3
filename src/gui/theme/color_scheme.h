#pragma once

#include <QColor>

enum class ThemeBrightness
{
    light,
    dark
};

// The colour roles of one theme. Roles the tables leave open take the neighbouring role, as a
// Material scheme does: the error container is the error colour, the tertiary container the
// tertiary colour.
struct ColorScheme
{
    ThemeBrightness brightness = ThemeBrightness::light;
    QColor primary;
    QColor onPrimary;
    QColor secondary;
    QColor onSecondary;
    QColor error;
    QColor onError;
    QColor surface;
    QColor onSurface;
    QColor primaryContainer;
    QColor onPrimaryContainer;
    QColor secondaryContainer;
    QColor onSecondaryContainer;
    QColor tertiary;
    QColor onTertiary;
    QColor onSurfaceVariant;
    QColor outline;
    QColor outlineVariant;
    QColor shadow;
    QColor inverseSurface;
    QColor onInverseSurface;
    QColor surfaceTint;

    QColor errorContainer() const { return error; }
    QColor onErrorContainer() const { return onError; }
    QColor tertiaryContainer() const { return tertiary; }
};

// A colour from a 32-bit ARGB value, as the tables write them.
inline QColor argb(quint32 value)
{
    return QColor::fromRgba(value);
}

// The colour with its alpha multiplied by `opacity`.
inline QColor withOpacity(QColor color, qreal opacity)
{
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}
