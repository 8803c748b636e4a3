#pragma once

#include "routing/location_list_rules.h"

#include <QColor>

// The colours that carry a meaning on the routes screen, the same in every theme.
struct RouteColors
{
    static QColor selected() { return QColor(0x00, 0xE6, 0x76); }
    static QColor slow() { return QColor(0xFF, 0xC1, 0x07); }
    static QColor poor() { return QColor(0xFF, 0x52, 0x52); }
    static QColor of(LocationListRules::Tone tone)
    {
        switch (tone) {
        case LocationListRules::Tone::good:
            return selected();
        case LocationListRules::Tone::middling:
            return slow();
        case LocationListRules::Tone::poor:
            break;
        }
        return poor();
    }
};
