/*
 * Maps each tunnel state to a fixed lowercase word for logs.
 */
#include "tunnel/tunnel_state.h"

QString tunnelStateName(TunnelState state)
{
    switch (state) {
    case TunnelState::disconnected:
        return QStringLiteral("disconnected");
    case TunnelState::connecting:
        return QStringLiteral("connecting");
    case TunnelState::connected:
        return QStringLiteral("connected");
    case TunnelState::disconnecting:
        return QStringLiteral("disconnecting");
    case TunnelState::error:
        return QStringLiteral("error");
    }
    // Reached for a value that matches no enumerator, such as a bad cast.
    return QStringLiteral("disconnected");
}
