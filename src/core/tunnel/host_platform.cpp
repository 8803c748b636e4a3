/*
 * The host tag is fixed at compile time; a non-Windows build reports linux.
 */
#include "tunnel/host_platform.h"

const HostPlatform &HostPlatform::instance()
{
    static const HostPlatform platform;
    return platform;
}

QString HostPlatform::tag() const
{
#ifdef Q_OS_WIN
    return QStringLiteral("windows");
#else
    return QStringLiteral("linux");
#endif
}
