/*
 * Maps tunnel and account state to the answer for a press without changing either. inputsOf copies
 * what matters into plain values, decide and showsFetchFailure judge that copy alone, and
 * refreshMessage words the outcome of a refresh. In decide the first matching check wins, so their
 * order is part of the rules.
 */
#include "screens/connect/power_press.h"

#include "account/account_provider.h"
#include "l10n/app_localizations.h"
#include "lock/lock_provider.h" // completes the tunnel holder's inline setters
#include "routing/split_tunnel_provider.h"
#include "tunnel/tunnel_provider.h"

PowerPress::Action PowerPress::decide(const Inputs &in)
{
    const bool busyOrUp = in.state == TunnelState::connected ||
                          in.state == TunnelState::connecting ||
                          in.state == TunnelState::disconnecting;
    // The state counts even without a selection, so a tunnel that is up or in transition is
    // toggled rather than answered with a server hint.
    if (busyOrUp || in.hasSelection)
        return Action::toggle;
    if (in.configCount > 0)
        return Action::connect;
    if (!in.signedIn)
        return Action::openLocations;
    // Until the account record is known, nothing is said about lapsed access and the press falls
    // through to the refresh.
    if (in.meKnown && in.accessLapsed && !in.hasSubscription)
        return Action::accessLapsed;
    return in.refreshRunning ? Action::awaitRefresh : Action::refreshServers;
}

bool PowerPress::showsFetchFailure(const Inputs &in)
{
    // A running refresh holds the failure back, since it may still bring a configuration.
    return in.signedIn && in.configCount == 0 && in.configAttempted && !in.configHeld &&
           !in.refreshRunning;
}

PowerPress::Inputs PowerPress::inputsOf(const TunnelProvider &tunnel,
                                        const AccountProvider &account)
{
    Inputs in;
    in.state = tunnel.state();
    in.hasSelection = tunnel.activeConfig().has_value();
    in.configCount = int(tunnel.configs().size());
    in.signedIn = account.session().has_value();
    in.meKnown = account.me().has_value();
    // The record is read only once known; otherwise the flag stays false.
    in.accessLapsed = in.meKnown && account.me()->accessLapsed();
    in.hasSubscription = account.subscription().has_value();
    in.refreshRunning = account.manualRefreshInFlight() || account.configRefreshInFlight();
    in.configAttempted = account.configAttempted();
    in.configHeld = account.serverConfig().has_value();
    return in;
}

std::optional<QString> PowerPress::refreshMessage(const RefreshReport &report,
                                                  const AppLocalizations &texts)
{
    switch (report.outcome) {
    case RefreshOutcome::updated:
        return texts.hmRefreshedServers(report.nodes);
    case RefreshOutcome::noPlan:
        return texts.hmRefreshNoPlan();
    case RefreshOutcome::empty:
        return texts.hmRefreshNoNodes();
    case RefreshOutcome::failed:
        return texts.hmRefreshFailed();
    case RefreshOutcome::signedOut:
    case RefreshOutcome::authExpired:
        // These outcomes have no text of their own. With no default label, compilers that check
        // enum switches can point out a new outcome.
        break;
    }
    return std::nullopt;
}
