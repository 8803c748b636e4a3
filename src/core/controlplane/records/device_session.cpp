/*
 * Builds a session from a JSON object: the id and creation time are mandatory, missing descriptive
 * texts become empty strings, and a missing last use stays unset.
 */
#include "controlplane/records/device_session.h"

#include "controlplane/records/api_fields.h"

DeviceSession DeviceSession::fromJson(const nlohmann::ordered_json &object)
{
    using namespace ApiFields;
    constexpr const char *record = "DeviceSession";
    requireObject(object, record);
    DeviceSession r;
    r.id = requiredText(object, record, "id");
    r.deviceLabel = text(object, record, "device_label").value_or(QString());
    r.ipAddress = text(object, record, "ip_address").value_or(QString());
    r.userAgent = text(object, record, "user_agent").value_or(QString());
    r.createdAt = requiredDateTime(object, record, "created_at");
    // Read only as a check: an absent or malformed expiry rejects the record.
    requiredDateTime(object, record, "expires_at");
    r.lastUsedAt = dateTime(object, record, "last_used_at");
    return r;
}
