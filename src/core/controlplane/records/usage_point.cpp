/*
 * Decodes one point of a usage series down to its byte count.
 */
#include "controlplane/records/usage_point.h"

#include "controlplane/records/api_fields.h"

UsagePoint UsagePoint::fromJson(const nlohmann::ordered_json &object)
{
    using namespace ApiFields;
    constexpr const char *record = "UsagePoint";
    requireObject(object, record);
    UsagePoint r;
    // The timestamp is not stored; only list order places a point.
    requiredDateTime(object, record, "ts");
    r.bytes = number(object, record, "bytes").value_or(0);
    return r;
}
