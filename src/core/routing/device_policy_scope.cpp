/*
 * Records which account owns the policy data on this device, decides whether an account may take
 * it over, and wipes it. One key list drives the wipe and includes the ownership stamp itself.
 * Nothing read is cached here: reads and writes go straight to the store passed in.
 */
#include "routing/device_policy_scope.h"

#include "platform/preference_store.h"

namespace {
const QString kOwner = QStringLiteral("policy_local_owner_v1");
} // namespace

const QStringList &DevicePolicyScope::keys()
{
    // The stamp stays last, so that a removal that throws partway leaves the owner recorded for
    // the data still there.
    static const QStringList all = {
        QStringLiteral("policy_personal_rules_v1"),
        QStringLiteral("policy_user_lists"),
        QStringLiteral("split_mirrored_domains_v1"),
        QStringLiteral("split_mirrored_ips_v1"),
        QStringLiteral("policy_category_overrides_v1"),
        QStringLiteral("split_mode"),
        QStringLiteral("split_apps"),
        QStringLiteral("split_excluded_ips"),
        QStringLiteral("split_excluded_domains"),
        kOwner,
    };
    return all;
}

std::optional<QString> DevicePolicyScope::readOwner(const PreferenceStore &preferences)
{
    return preferences.string(kOwner);
}

void DevicePolicyScope::writeOwner(PreferenceStore &preferences, const QString &ownerId)
{
    preferences.setValueOrThrow(kOwner, ownerId);
}

bool DevicePolicyScope::claimableBy(const std::optional<QString> &stamp, const QString &accountId)
{
    if (!stamp)
        return false;
    // Stamp "a1" fits account "a1" but not "a2"; stamp "" fits both.
    return stamp->isEmpty() || *stamp == accountId;
}

QCoro::Task<void> DevicePolicyScope::clearAll(PreferenceStore &preferences)
{
    for (const QString &key : keys())
        preferences.removeOrThrow(key);
    co_return;
}
