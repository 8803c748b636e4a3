/*
 * Keeps the version part of the build's version text in one string for the process and puts the
 * user-agent text together from it on each call.
 */
#include "net/user_agent.h"

#include "tavrin_build_settings.h"

namespace {
// Filled on first use, so a read before init() already gets the build's version.
QString &storedVersion()
{
    static QString version = UserAgent::versionOf(QString::fromUtf8(BuildSettings::buildVersion));
    return version;
}
} // namespace

void UserAgent::init()
{
    initFrom(QString::fromUtf8(BuildSettings::buildVersion));
}

void UserAgent::initFrom(const QString &buildVersion)
{
    storedVersion() = versionOf(buildVersion);
}

QString UserAgent::platform()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("windows");
#else
    return QStringLiteral("linux");
#endif
}

QString UserAgent::version()
{
    return storedVersion();
}

QString UserAgent::value()
{
    return QStringLiteral("tavrin-") + platform() + u'/' + version();
}

QString UserAgent::versionOf(const QString &buildVersion)
{
    // "1.4.2+87" gives "1.4.2", while "+87" gives "0.0.0".
    const QString head = buildVersion.section(u'+', 0, 0);
    return head.isEmpty() ? QStringLiteral("0.0.0") : head;
}
