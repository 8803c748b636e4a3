#pragma once

#include "controlplane/records/usage_by_node.h"

#include <QList>

// The per-server list of the usage screen: most traffic first, at most `limit` rows.
struct NodeRanking final
{
    static constexpr int limit = 20;

    static qint64 totalOf(const UsageByNode &node);
    // A sorted copy, cut to `limit`.
    static QList<UsageByNode> top(QList<UsageByNode> nodes);
    // "hostname · region": the node id when there is no host name, no region part without one.
    static QString nameOf(const UsageByNode &node);
    // The bar of a node against the largest total `largest`, 0..1; 0 when `largest` ≤ 0.
    static double barFraction(const UsageByNode &node, qint64 largest);
};
