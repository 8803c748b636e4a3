#pragma once

#include "system/client_log.h"

#include <QString>

// Log helpers shared by the tunnel holder's source files.
namespace tunnel_provider_detail {
inline void log(const QString &line)
{
    clientLog(QStringLiteral("[tunnel_provider] ") + line);
}

inline QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
} // namespace tunnel_provider_detail
