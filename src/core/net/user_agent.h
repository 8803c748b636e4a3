#pragma once

#include <QString>

// The client's version and user-agent text, fixed once at start-up before any HTTP client exists.
class UserAgent
{
public:
    // Sets the three values from the build's version text.
    static void init();
    static void initFrom(const QString &buildVersion);

    // The host the client was built for: "windows" or "linux".
    static QString platform();
    // The build's version text up to its first "+", or "0.0.0" when that part is empty.
    static QString version();
    // "tavrin-" + platform + "/" + version.
    static QString value();

    static QString versionOf(const QString &buildVersion);
};
