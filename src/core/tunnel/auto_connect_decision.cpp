/*
 * Pure functions choose whether an automatic connection starts and name the choice for the log;
 * they keep no state.
 */
#include "tunnel/auto_connect_decision.h"

QString autoConnectDecisionName(AutoConnectDecision decision)
{
    switch (decision) {
    case AutoConnectDecision::notArmed:
        return QStringLiteral("notArmed");
    case AutoConnectDecision::disabled:
        return QStringLiteral("disabled");
    case AutoConnectDecision::noConfig:
        return QStringLiteral("noConfig");
    case AutoConnectDecision::start:
        return QStringLiteral("start");
    case AutoConnectDecision::busy:
        return QStringLiteral("busy");
    }
    // Reached only by a value outside the enumerators.
    return QStringLiteral("notArmed");
}

// The first failed test names the result: armed and enabled without a configuration gives
// noConfig, even while a tunnel is connected.
AutoConnectDecision decideAutoConnect(bool armed, bool enabled, bool hasConfig, TunnelState state)
{
    if (!armed)
        return AutoConnectDecision::notArmed;
    if (!enabled)
        return AutoConnectDecision::disabled;
    if (!hasConfig)
        return AutoConnectDecision::noConfig;
    if (state == TunnelState::disconnected)
        return AutoConnectDecision::start;
    // Any state but disconnected lands here.
    return AutoConnectDecision::busy;
}
