#pragma once

#include <QString>

// The version the about block shows.
struct AppVersion final
{
    // The part of a user-agent text behind its last "/" ("tavrin-linux/0.3.10" gives "0.3.10");
    // the whole text when it has no slash.
    static QString fromUserAgent(const QString &userAgent);
};
