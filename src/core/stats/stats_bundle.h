#pragma once

#include "controlplane/records/usage_by_node.h"
#include "controlplane/records/usage_report.h"

#include <QList>

// What the usage screen shows for one period: the report and the traffic per server.
struct StatsBundle
{
    UsageReport report;
    QList<UsageByNode> nodes;
};
