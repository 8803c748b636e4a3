/*
 * Lists support details as key and value pairs in a fixed order, with or without the account's
 * data.
 */
#include "support/support_context.h"

#include "net/user_agent.h"

SupportContext::Entries SupportContext::toMap() const
{
    Entries out;
    const auto add = [&out](const char *key, const QString &value) {
        if (!value.isEmpty())
            out.append({QString::fromLatin1(key), value});
    };
    add("app_version", appVersion);
    // Bypasses the empty check, so this key is present in every list.
    out.append({QStringLiteral("platform"), UserAgent::platform()});
    add("tunnel_state", tunnelState);
    add("active_server", activeServer);
    add("active_strategy", activeStrategy);
    add("transport", transport);
    add("email", email);
    add("plan", plan);
    return out;
}

SupportContext SupportContext::withoutAccount() const
{
    // The original stays untouched; the cleared fields drop out of toMap because it skips empty
    // values.
    SupportContext copy = *this;
    copy.email.clear();
    copy.plan.clear();
    return copy;
}
