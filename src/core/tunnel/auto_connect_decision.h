#pragma once

#include "tunnel/tunnel_state.h"

#include <QString>

// The automatic connection's decision; only logged by name and compared.
enum class AutoConnectDecision
{
    notArmed,
    disabled,
    noConfig,
    start,
    busy
};

QString autoConnectDecisionName(AutoConnectDecision decision);

// The decision in its fixed order of tests.
AutoConnectDecision decideAutoConnect(bool armed, bool enabled, bool hasConfig, TunnelState state);
