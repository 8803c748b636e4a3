#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

class PreferenceStore;

// Who owns the policy data kept on the device, and the removal of that data. The stamp is the
// account id of the owner, or "" for data written while nobody was signed in (any account may
// claim it); device data without a stamp belongs to nobody and is wiped at the next sign-in.
class DevicePolicyScope final
{
public:
    DevicePolicyScope() = delete;

    // The ten device policy keys, in the order they are removed.
    static const QStringList &keys();

    static std::optional<QString> readOwner(const PreferenceStore &preferences);
    // A failed write reaches the caller.
    static void writeOwner(PreferenceStore &preferences, const QString &ownerId);
    static bool claimableBy(const std::optional<QString> &stamp, const QString &accountId);
    // Removes the ten keys one after another; a failed removal reaches the caller and leaves
    // the keys before it removed.
    static QCoro::Task<void> clearAll(PreferenceStore &preferences);
};
