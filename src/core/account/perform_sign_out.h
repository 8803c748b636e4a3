#pragma once

#include <QCoroTask>
#include <QString>

class AccountProvider;
class LockProvider;
class TunnelProvider;

// The one sign-out: stops the tunnel, drops what the account put into the tunnel and
// split-tunnel holders and signs the account holder out, finishing even when the tunnel or a
// store fails. With `lock` the app lock is reset too (the forgotten-PIN sign-out). Fails only
// when the logout fails. The limits are the account holder's sign-out timings.
QCoro::Task<void> performSignOut(AccountProvider &account, TunnelProvider &tunnel,
                                 LockProvider *lock = nullptr);

// Asks the control plane to delete the account; only after it confirmed, the same tear-down
// as sign-out (without the lock). A refusal reaches the caller with everything left as it was.
QCoro::Task<void> performAccountDeletion(AccountProvider &account, TunnelProvider &tunnel);

// The tear-down every sign-out ends in, whoever starts it: the user, the deletion of the
// account, or a confirmed rejection of the session (the account holder itself).
QCoro::Task<void> _tearDownLocally(AccountProvider &account, LockProvider *lock, QString label,
                                   TunnelProvider &tunnel);
