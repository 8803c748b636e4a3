#pragma once

#include "routing/device_policy_scope.h"

#include "support/memory_preference_store.h"
#include "support/memory_secure_store.h"

#include <QStringList>

// Keys of either store that belong to a signed-in account. The server address and the tunnel
// settings outlive every sign-out.
inline QStringList accountTraces(const MemoryPreferenceStore &prefs,
                                 const MemorySecureStore &secrets)
{
    static const QStringList tunnelKeys{
        QStringLiteral("saved_configs"), QStringLiteral("active_config_index"),
        QStringLiteral("favorite_configs"), QStringLiteral("managed_config_keys")};
    QStringList left;
    for (const QString &key : prefs.keys() + secrets.keys()) {
        if (key == u"tavrin.account.server_url")
            continue;
        if (key.startsWith(u"tavrin.account.") || tunnelKeys.contains(key) ||
            DevicePolicyScope::keys().contains(key))
            left.append(key);
    }
    return left;
}
