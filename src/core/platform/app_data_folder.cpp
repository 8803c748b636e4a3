/*
 * Derives the log path in steps from environment variables, passing a missing base up through each
 * step as no value; nothing is created or checked on disk.
 */
#include "platform/app_data_folder.h"

#include <QDir>

namespace {
QString env(const char *name)
{
    // An unset and an empty variable both read as an empty string, so callers treat them alike.
    return qEnvironmentVariable(name);
}
} // namespace

std::optional<QString> AppDataFolder::root()
{
#if defined(Q_OS_WIN)
    const QString local = env("LOCALAPPDATA");
    if (local.isEmpty())
        return std::nullopt;
    return QDir::cleanPath(local);
#else
    const QString xdg = env("XDG_DATA_HOME");
    if (!xdg.isEmpty())
        return QDir::cleanPath(xdg);
    const QString home = env("HOME");
    if (home.isEmpty())
        return std::nullopt;
    // With HOME=/home/u and no XDG_DATA_HOME, the root is /home/u/.local/share.
    return QDir::cleanPath(home + QStringLiteral("/.local/share"));
#endif
}

std::optional<QString> AppDataFolder::productFolder()
{
    const auto base = root();
    if (!base)
        return std::nullopt;
    return *base + QStringLiteral("/tavrin");
}

std::optional<QString> AppDataFolder::coreLogFile()
{
    const auto folder = productFolder();
    if (!folder)
        return std::nullopt;
    return *folder + QStringLiteral("/logs/tavrin.log");
}
