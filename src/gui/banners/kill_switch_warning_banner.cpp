/*
 * Shows one of two child banners, or neither, according to the tunnel holder. Each change signal
 * runs refresh(), which has kindFor() choose from three values, keeps the answer in m_kind and
 * sets the visibility of both children and of the widget itself from it.
 */
#include "banners/kill_switch_warning_banner.h"

#include "banners/kill_switch_blocked_banner.h"
#include "banners/kill_switch_unarmed_banner.h"
#include "lock/lock_provider.h" // completes the tunnel holder's inline setters
#include "routing/split_tunnel_provider.h"
#include "tunnel/tunnel_provider.h"

#include <QVBoxLayout>

KillSwitchWarningBanner::Kind KillSwitchWarningBanner::kindFor(bool killSwitchUnarmed,
                                                               bool killSwitch, TunnelState state)
{
    // Tested first: an unarmed kill switch wins over the blocked case, whatever the tunnel's
    // state.
    if (killSwitchUnarmed)
        return Kind::unarmed;
    // Connecting counts like connected, so a switch that is on shows nothing during an attempt.
    if (killSwitch && state != TunnelState::connected && state != TunnelState::connecting)
        return Kind::blocked;
    return Kind::none;
}

KillSwitchWarningBanner::KillSwitchWarningBanner(TunnelProvider &tunnel, QWidget *parent)
    : QWidget(parent)
    , m_tunnel(&tunnel)
    , m_blocked(new KillSwitchBlockedBanner(tunnel, this))
    , m_unarmed(new KillSwitchUnarmedBanner(this))
{
    setObjectName(QStringLiteral("kill_switch_warning_banner"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_blocked);
    layout->addWidget(m_unarmed);
    connect(&tunnel, &TunnelProvider::changed, this, &KillSwitchWarningBanner::refresh);
    refresh();
}

void KillSwitchWarningBanner::refresh()
{
    // The pointer clears itself if the holder is deleted; the last look then stays.
    if (!m_tunnel)
        return;
    const TunnelProvider &t = *m_tunnel;
    m_kind = kindFor(t.killSwitchUnarmed(), t.killSwitch(), t.state());
    // Without statistics an empty text is passed, which hides an earlier error.
    if (m_kind == Kind::unarmed)
        m_unarmed->setError(t.stats() ? t.stats()->killSwitchError : QString());
    m_blocked->setVisible(m_kind == Kind::blocked);
    m_unarmed->setVisible(m_kind == Kind::unarmed);
    setVisible(m_kind != Kind::none); // nothing to show: no space, and no close button for it
}
