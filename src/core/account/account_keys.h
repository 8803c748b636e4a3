#pragma once

#include <QString>

// Store keys of the account holder.
namespace AccountKeys {
// Secure credential store (the three token keys are also read from older preference stores).
inline QString accessToken()
{
    return QStringLiteral("tavrin.account.access_token");
}
inline QString refreshToken()
{
    return QStringLiteral("tavrin.account.refresh_token");
}
inline QString accessExpiresAt()
{
    return QStringLiteral("tavrin.account.access_expires_at");
}
inline QString configCache()
{
    return QStringLiteral("tavrin.account.config_cache");
}
// Preference store.
inline QString serverUrl()
{
    return QStringLiteral("tavrin.account.server_url");
}
inline QString meCache()
{
    return QStringLiteral("tavrin.account.me_cache");
}
inline QString configEtag()
{
    return QStringLiteral("tavrin.account.config_etag");
}
inline QString locationSelection()
{
    return QStringLiteral("tavrin.account.location_selection");
}
inline QString autoRoutingPref()
{
    return QStringLiteral("tavrin.account.auto_routing_pref");
}
} // namespace AccountKeys
