#pragma once

#include <QString>
#include <QStringList>

// The split-tunnel settings: the routing mode and the destinations that are exceptions to it. In
// "tunnel_all" the exceptions go direct; in "direct_all" (and "include") only they use the tunnel.
struct SplitTunnelRules
{
    QString mode = QStringLiteral("tunnel_all");
    QStringList apps; // a set; kept in insertion order so that saves are stable
    QStringList excludedIPs;
    QStringList excludedDomains;

    bool operator==(const SplitTunnelRules &) const = default;
};
