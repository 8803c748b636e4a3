#pragma once

#include <QString>

#include <optional>

// When the app locks again after it was away.
enum class LockPolicy
{
    immediate,
    after1m,
    after5m,
    after15m,
    onStartupOnly
};

namespace LockPolicyExt {
// The text stored for the policy ("immediate", "1m", "5m", "15m", "startup").
QString key(LockPolicy policy);
// The stored text back as a policy; anything unknown, or nothing, gives immediate.
LockPolicy fromKey(const std::optional<QString> &key);
// The time away that locks on return; none for onStartupOnly.
std::optional<qint64> thresholdSeconds(LockPolicy policy);
} // namespace LockPolicyExt
