/*
 * Compares two views of the tunnel without side effects. While the holder is connecting or
 * disconnecting, or the core's word is unknown, nothing is done.
 */
#include "tunnel/platform_sync.h"

PlatformSync platformSyncAction(const QString &coreState, TunnelState state)
{
    if (state == TunnelState::connecting || state == TunnelState::disconnecting)
        return PlatformSync::none;
    if (coreState == u"connected")
        return state == TunnelState::connected ? PlatformSync::none : PlatformSync::adopt;
    if (coreState == u"disconnected")
        return state == TunnelState::connected ? PlatformSync::release : PlatformSync::none;
    return PlatformSync::none;
}
