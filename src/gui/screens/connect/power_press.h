#pragma once

#include "account/refresh_report.h"
#include "tunnel/tunnel_state.h"

#include <QString>

#include <optional>

class AccountProvider;
class AppLocalizations;
class TunnelProvider;

// What a press of the connect screen's power button does, decided from the tunnel and account
// holders alone, so the whole table can be checked without a window.
class PowerPress final
{
public:
    enum class Action
    {
        toggle,         // disconnect while connected or connecting, else connect
        connect,        // saved configurations but none selected: ends in "No server selected"
        openLocations,  // nothing saved and signed out
        accessLapsed,   // nothing saved, free plan without trial or subscription
        refreshServers, // nothing saved: "No servers yet" and a manual configuration refresh
        awaitRefresh,   // as refreshServers, but a refresh runs: its outcome answers the press
    };

    struct Inputs
    {
        TunnelState state = TunnelState::disconnected;
        bool hasSelection = false;
        int configCount = 0;
        bool signedIn = false;
        bool meKnown = false;
        bool accessLapsed = false; // of the account record, when known
        bool hasSubscription = false;
        bool refreshRunning = false;  // a manual refresh or a configuration fetch
        bool configAttempted = false; // a configuration fetch has ended since the last reset
        bool configHeld = false;
    };

    static Action decide(const Inputs &in);
    // A fetch ended without giving the account any configuration and nothing is saved: the
    // screen says so by itself rather than waiting for a press.
    static bool showsFetchFailure(const Inputs &in);
    static Inputs inputsOf(const TunnelProvider &tunnel, const AccountProvider &account);
    // The transient message that replaces "No servers yet" once the refresh has ended; none for
    // an outcome that shows nothing (signed out, session expired).
    static std::optional<QString> refreshMessage(const RefreshReport &report,
                                                 const AppLocalizations &texts);
};
