#pragma once

#include "tunnel/tunnel_state.h"

#include <QPointer>
#include <QWidget>

class KillSwitchBlockedBanner;
class KillSwitchUnarmedBanner;
class TunnelProvider;

// The first banner over the connect screen: red when the kill switch was asked for but the core
// could not arm it, amber when it is on while the tunnel is off (all traffic blocked), nothing
// (no space) otherwise. Follows the tunnel holder.
class KillSwitchWarningBanner final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KillSwitchWarningBanner)

public:
    enum class Kind
    {
        none,
        blocked, // amber
        unarmed  // red
    };

    static Kind kindFor(bool killSwitchUnarmed, bool killSwitch, TunnelState state);

    explicit KillSwitchWarningBanner(TunnelProvider &tunnel, QWidget *parent = nullptr);

    Kind kind() const { return m_kind; }
    KillSwitchBlockedBanner *blockedBanner() const { return m_blocked; }
    KillSwitchUnarmedBanner *unarmedBanner() const { return m_unarmed; }

private:
    void refresh();

    QPointer<TunnelProvider> m_tunnel;
    KillSwitchBlockedBanner *m_blocked;
    KillSwitchUnarmedBanner *m_unarmed;
    Kind m_kind = Kind::none;
};
