/*
 * Decodes one registered device; only the name has a fallback, the empty string.
 */
#include "controlplane/records/tunnel_device.h"

#include "controlplane/records/api_fields.h"

TunnelDevice TunnelDevice::fromJson(const nlohmann::ordered_json &object)
{
    using namespace ApiFields;
    constexpr const char *record = "TunnelDevice";
    requireObject(object, record);
    TunnelDevice r;
    r.id = requiredText(object, record, "id");
    r.name = text(object, record, "name").value_or(QString());
    r.lastSeen = requiredDateTime(object, record, "last_seen");
    // The creation time is read through the same call as last_seen, but not stored.
    requiredDateTime(object, record, "created_at");
    return r;
}
