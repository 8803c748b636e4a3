/*
 * Cuts the version out of a user-agent text.
 */
#include "settings/app_version.h"

QString AppVersion::fromUserAgent(const QString &userAgent)
{
    // Without a slash lastIndexOf gives -1, so the cut starts at 0.
    return userAgent.mid(userAgent.lastIndexOf(u'/') + 1);
}
