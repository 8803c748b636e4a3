#pragma once

#include <QString>

// The kind of device a session's user agent names, as an icon of the kit: the first of
// android, iphone, ios, ipad, mac, windows and linux the lower-cased agent contains wins
// (so an iPad that also says "Mac" is a tablet), else a generic device.
QString sessionPlatformIcon(const QString &userAgent);
