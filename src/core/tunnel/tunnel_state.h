#pragma once

#include <QString>

// The tunnel's state, in declaration order.
enum class TunnelState
{
    disconnected,
    connecting,
    connected,
    disconnecting,
    error
};

// The bare name ("connecting") as log lines print it.
QString tunnelStateName(TunnelState state);
