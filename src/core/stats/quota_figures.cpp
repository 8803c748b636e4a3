#include "stats/quota_figures.h"

#include <algorithm>
#include <limits>

QuotaFigures QuotaFigures::of(const UsageReport &report)
{
    QuotaFigures figures;
    figures.unlimited = report.quotaRemaining < 0;
    if (figures.unlimited)
        return figures;
    // Saturating: a server that sends figures near the 64-bit limit must not wrap to negative.
    const qint64 used = std::max<qint64>(report.totalBytes, 0);
    qint64 total = 0;
    if (__builtin_add_overflow(used, report.quotaRemaining, &total))
        total = std::numeric_limits<qint64>::max();
    figures.total = total;
    if (total >= 1)
        figures.fraction = std::clamp(double(report.totalBytes) / double(total), 0.0, 1.0);
    figures.warning = total >= 1 && figures.fraction >= 0.9;
    return figures;
}
