#pragma once

#include "tunnel/tunnel_state.h"

#include <QString>

// What the reconciliation with the core does, in declaration order.
enum class PlatformSync
{
    none,
    adopt,
    release
};

// The core's state word against the holder's state: adopt a tunnel the core runs, release one it
// no longer has, otherwise nothing.
PlatformSync platformSyncAction(const QString &coreState, TunnelState state);
