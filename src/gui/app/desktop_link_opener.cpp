/*
 * Hands the URL to Qt's desktop services and returns their result.
 */
#include "app/desktop_link_opener.h"

#include <QDesktopServices>

bool DesktopLinkOpener::openExternal(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}
