/*
 * Orders servers by combined traffic and derives each row's label and bar; sorting and bar length
 * use the same total, so they agree.
 */
#include "stats/node_ranking.h"

#include <algorithm>
#include <limits>

qint64 NodeRanking::totalOf(const UsageByNode &node)
{
    qint64 total = 0;
    // A sum past the 64-bit limit is capped, so it sorts first instead of wrapping negative.
    if (__builtin_add_overflow(node.bytesUp, node.bytesDown, &total))
        total = std::numeric_limits<qint64>::max();
    return total;
}

QList<UsageByNode> NodeRanking::top(QList<UsageByNode> nodes)
{
    // Stable, so servers with equal totals keep their incoming order, also at the cut.
    std::stable_sort(nodes.begin(), nodes.end(), [](const UsageByNode &a, const UsageByNode &b) {
        return totalOf(a) > totalOf(b);
    });
    if (nodes.size() > limit)
        nodes.resize(limit);
    return nodes;
}

QString NodeRanking::nameOf(const UsageByNode &node)
{
    QString name = node.hostname.isEmpty() ? node.nodeId : node.hostname;
    if (!node.region.isEmpty())
        name += QStringLiteral(" · ") + node.region;
    return name;
}

double NodeRanking::barFraction(const UsageByNode &node, qint64 largest)
{
    if (largest <= 0)
        return 0;
    return std::clamp(double(totalOf(node)) / double(largest), 0.0, 1.0);
}
