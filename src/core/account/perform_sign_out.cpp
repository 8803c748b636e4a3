/*
 * Takes an account off this device in a fixed order: tunnel, VPN profile, the tunnel holder's
 * account state, split-tunnel rules, logout, then the app lock if one is given. Sign-out and
 * account deletion both end in the same tear-down, deletion only after the server has agreed.
 * Failures before and after the logout are logged and passed over, while a failing logout ends the
 * run and reaches the caller.
 */
#include "account/perform_sign_out.h"

#include "account/account_provider.h"
#include "lock/lock_provider.h"
#include "native/tavrin_bridge.h"
#include "routing/split_tunnel_provider.h"
#include "system/client_log.h"
#include "tunnel/tunnel_provider.h"
#include "util/async.h"
#include "util/with_timeout.h"

#include <QScopeGuard>

namespace {
// Works only inside a catch handler, where there is a current exception to describe.
QString failureText()
{
    return describeException(std::current_exception());
}

QString limitText(std::chrono::milliseconds limit)
{
    return QStringLiteral("timed out after %1 ms").arg(limit.count());
}
} // namespace

// The holders are passed by reference and used after suspensions, so they must outlive the task;
// the label is a copy for the same reason.
QCoro::Task<void> _tearDownLocally(AccountProvider &account, LockProvider *lock, QString label,
                                   TunnelProvider &tunnel)
{
    const SignOutTimings timings = account.timings().signOut;
    account.beginTearDown();
    // Ends the tear-down on every way out, including an exception from the logout, so the account
    // holder is not left in that state.
    const auto ended = qScopeGuard([&account] { account.endTearDown(); });
    const QString tag = u'[' + label + u"] ";
    const TunnelState state = tunnel.state();
    clientLog(tag + u"starting — connected=" +
              (state == TunnelState::connected ? QStringLiteral("true") : QStringLiteral("false")) +
              u" state=TunnelState." + tunnelStateName(state));

    try {
        auto stop = tunnel.disconnect();
        // False means the limit passed first; the steps below still run, so a stuck tunnel cannot
        // block the sign-out.
        const bool stopped = co_await withTimeout(std::move(stop), timings.disconnectLimit);
        if (!stopped)
            clientLog(tag + u"disconnect failed, continuing: " +
                      limitText(timings.disconnectLimit));
    } catch (...) {
        clientLog(tag + u"disconnect failed, continuing: " + failureText());
    }

    try {
        auto removal = TavrinBridge::removeVpnConfiguration();
        // Two levels: an empty outer value means the time ran out, and a filled inner one holds
        // the text of a refusal. Only an outer value with nothing inside passes without a log
        // line.
        const std::optional<TavrinBridge::CommandResult> result =
            co_await withTimeout(std::move(removal), timings.profileLimit);
        if (!result)
            clientLog(tag + u"VPN profile removal failed: " + limitText(timings.profileLimit));
        else if (*result)
            clientLog(tag + u"VPN profile NOT removed: " + **result);
    } catch (...) {
        clientLog(tag + u"VPN profile removal failed: " + failureText());
    }

    try {
        auto reset = tunnel.resetAccountState();
        co_await std::move(reset);
    } catch (...) {
        clientLog(tag + u"resetAccountState failed: " + failureText());
    }

    // The next account must not route by this one's exceptions and mode.
    if (SplitTunnelProvider *split = tunnel.splitTunnel()) {
        try {
            auto reset = split->resetForAccountChange();
            co_await std::move(reset);
        } catch (...) {
            clientLog(tag + u"split tunnel reset failed: " + failureText());
        }
    }

    // Not guarded: a failing logout must reach the caller.
    auto logout = account.logout();
    co_await std::move(logout);

    // Reached only after a successful logout, so a failed one leaves the lock in place.
    if (lock) {
        try {
            auto reset = lock->reset();
            co_await std::move(reset);
        } catch (...) {
            clientLog(tag + u"lock reset failed: " + failureText());
        }
    }
    clientLog(tag + u"done");
}

QCoro::Task<void> performSignOut(AccountProvider &account, TunnelProvider &tunnel,
                                 LockProvider *lock)
{
    auto teardown = _tearDownLocally(account, lock, QStringLiteral("sign_out"), tunnel);
    co_await std::move(teardown);
}

QCoro::Task<void> performAccountDeletion(AccountProvider &account, TunnelProvider &tunnel)
{
    clientLog(QStringLiteral("[delete_account] asking the server to delete the account"));
    // An exception here leaves before the tear-down starts, with the tunnel and the local session
    // untouched.
    auto deletion = account.deleteAccount();
    co_await std::move(deletion);
    clientLog(QStringLiteral("[delete_account] server confirmed — tearing down locally"));
    // The null lock makes the tear-down skip the lock reset.
    auto teardown = _tearDownLocally(account, nullptr, QStringLiteral("delete_account"), tunnel);
    co_await std::move(teardown);
}
