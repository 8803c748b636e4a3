#pragma once

#include "controlplane/records/usage_report.h"

// The quota card's figures of one usage report.
struct QuotaFigures
{
    bool unlimited = true; // no quota: a negative remaining quota
    qint64 total = 0;      // used + remaining; 0 when unlimited
    double fraction = 0;   // used / total, 0..1; 0 when unlimited or the total is 0
    bool warning = false;  // a quota that is at least 90 % used

    static QuotaFigures of(const UsageReport &report);

    bool operator==(const QuotaFigures &) const = default;
};
