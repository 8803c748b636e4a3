/*
 * Picks an icon by searching the lower-cased user agent for the words of an ordered table; text
 * that matches none, empty text included, gets the generic icon.
 */
#include "account/session_platform.h"

#include <array>
#include <utility>

QString sessionPlatformIcon(const QString &userAgent)
{
    // Order matters: an agent with "Linux; Android" must meet android before linux to show a
    // phone. New words must be in lower case to match.
    static const std::array<std::pair<QLatin1StringView, QLatin1StringView>, 7> rules{{
        {QLatin1StringView("android"), QLatin1StringView("phone_android")},
        {QLatin1StringView("iphone"), QLatin1StringView("phone_iphone")},
        {QLatin1StringView("ios"), QLatin1StringView("phone_iphone")},
        {QLatin1StringView("ipad"), QLatin1StringView("tablet_mac")},
        {QLatin1StringView("mac"), QLatin1StringView("laptop_mac")},
        {QLatin1StringView("windows"), QLatin1StringView("laptop_windows")},
        {QLatin1StringView("linux"), QLatin1StringView("laptop_chromebook")},
    }};
    const QString agent = userAgent.toLower();
    for (const auto &[contained, icon] : rules) {
        if (agent.contains(contained))
            return icon;
    }
    return QStringLiteral("devices_other");
}
