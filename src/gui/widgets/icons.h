#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

// The kit's line icons (resources/icons/<name>.svg), drawn in one colour at any size. Names:
// server, server_filled, route, route_filled, person, person_filled, settings, settings_filled,
// qr_scanner, qr_code, magic_wand, copy, delete, refresh, help, clock, globe, gift, shield,
// shield_off, close, power, arrow_back, chevron_right, check, info, warning, error, send, forum.
class Icons final
{
public:
    static bool exists(const QString &name);
    // The icon in `color`, `size` logical pixels square, at `devicePixelRatio`; mirrored for a
    // right-to-left layout when the icon points along the reading direction. Cached.
    static QPixmap pixmap(const QString &name, const QColor &color, int size,
                          qreal devicePixelRatio = 1.0,
                          Qt::LayoutDirection direction = Qt::LeftToRight);
    // A QIcon for buttons: the colour when enabled, at 38 % when disabled.
    static QIcon icon(const QString &name, const QColor &color, int size,
                      Qt::LayoutDirection direction = Qt::LeftToRight);
    // Whether the icon is mirrored under a right-to-left layout (arrows and chevrons).
    static bool followsReadingDirection(const QString &name);
};
