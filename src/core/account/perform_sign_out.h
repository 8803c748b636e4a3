#pragma once

#include <QCoroTask>
#include <QString>

#include <chrono>

class AccountProvider;
class LockProvider;
class TunnelProvider;

// How long the tear-down waits for the tunnel to stop and for the VPN profile to go.
struct SignOutTimings
{
    std::chrono::milliseconds disconnectLimit = std::chrono::seconds(6);
    std::chrono::milliseconds profileLimit = std::chrono::seconds(6);
};

// The one sign-out: stops the tunnel, drops what the account put into the tunnel holder and
// signs the account holder out, finishing even when the tunnel or a store fails. With `lock`
// the app lock is reset too (the forgotten-PIN sign-out). Fails only when the logout fails.
QCoro::Task<void> performSignOut(AccountProvider &account, TunnelProvider &tunnel,
                                 LockProvider *lock = nullptr, SignOutTimings timings = {});

// Asks the control plane to delete the account; only after it confirmed, the same tear-down
// as sign-out (without the lock). A refusal reaches the caller with everything left as it was.
QCoro::Task<void> performAccountDeletion(AccountProvider &account, TunnelProvider &tunnel,
                                         SignOutTimings timings = {});

QCoro::Task<void> _tearDownLocally(AccountProvider &account, LockProvider *lock, QString label,
                                   TunnelProvider &tunnel, SignOutTimings timings);
