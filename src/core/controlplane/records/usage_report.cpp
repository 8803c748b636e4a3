/*
 * Decodes a usage report and its series, one UsagePoint per decoded entry.
 */
#include "controlplane/records/usage_report.h"

#include "controlplane/records/api_fields.h"

UsageReport UsageReport::fromJson(const nlohmann::ordered_json &object)
{
    using namespace ApiFields;
    constexpr const char *record = "UsageReport";
    requireObject(object, record);
    UsageReport r;
    r.period = text(object, record, "period").value_or(QStringLiteral("7d"));
    r.totalBytes = number(object, record, "total_bytes").value_or(0);
    // The fallback is -1, not 0, because 0 would read as a quota that is used up.
    r.quotaRemaining = number(object, record, "quota_remaining").value_or(-1);
    r.plan = text(object, record, "plan").value_or(QString());
    r.series = objects<UsagePoint>(list(object, record, "series"), record, &UsagePoint::fromJson);
    return r;
}
