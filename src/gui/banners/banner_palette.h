#pragma once

#include "widgets/ink.h"

#include <QColor>
#include <QString>

struct Theme;

// The look of one kind of banner strip: the tint blended over the surface for its background, the
// colour role of its icon, texts and buttons, and its icon.
struct BannerPalette
{
    QColor tint;
    Ink foreground = Inks::onSurface;
    QString icon;

    // An announcement's look by its style: "success", "warning", anything else as "info".
    static BannerPalette forAnnouncement(const QString &style, const Theme &theme);
    // Trial time running and a subscription ending soon: dark amber.
    static BannerPalette amber(const QString &icon, const Theme &theme);
    // Access that has lapsed or a subscription that has ended: the error container.
    static BannerPalette lapsed(const Theme &theme);
    // The offer of a newer build: the tertiary container.
    static BannerPalette update(const Theme &theme);

    // The dark amber of trial time and subscriptions ending soon, taken light on a dark theme.
    static QColor amberInk(const Theme &theme);

    bool operator==(const BannerPalette &) const = default;
};
