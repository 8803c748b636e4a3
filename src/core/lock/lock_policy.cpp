/*
 * Converts a policy to its stored text, back again, and to the seconds away that lock the app.
 * Reading searches the policy list with the same key() that writing uses, so the two directions
 * cannot drift apart.
 */
#include "lock/lock_policy.h"

#include <array>
#include <utility>

namespace {
// A policy missing here would still be written by key() but read back as immediate.
constexpr std::array<LockPolicy, 5> kAll{LockPolicy::immediate, LockPolicy::after1m,
                                         LockPolicy::after5m, LockPolicy::after15m,
                                         LockPolicy::onStartupOnly};
} // namespace

QString LockPolicyExt::key(LockPolicy policy)
{
    switch (policy) {
    case LockPolicy::immediate:
        return QStringLiteral("immediate");
    case LockPolicy::after1m:
        return QStringLiteral("1m");
    case LockPolicy::after5m:
        return QStringLiteral("5m");
    case LockPolicy::after15m:
        return QStringLiteral("15m");
    case LockPolicy::onStartupOnly:
        return QStringLiteral("startup");
    }
    return QStringLiteral("immediate");
}

LockPolicy LockPolicyExt::fromKey(const std::optional<QString> &stored)
{
    if (stored) {
        for (LockPolicy p : kAll) {
            if (key(p) == *stored)
                return p;
        }
    }
    return LockPolicy::immediate;
}

// Zero and no value differ: zero locks on any return, no value means that time away is no reason
// to lock.
std::optional<qint64> LockPolicyExt::thresholdSeconds(LockPolicy policy)
{
    switch (policy) {
    case LockPolicy::immediate:
        return 0;
    case LockPolicy::after1m:
        return 60;
    case LockPolicy::after5m:
        return 300;
    case LockPolicy::after15m:
        return 900;
    case LockPolicy::onStartupOnly:
        return std::nullopt;
    }
    return 0;
}
