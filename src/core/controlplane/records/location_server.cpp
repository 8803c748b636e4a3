/*
 * Turns one JSON object into a LocationServer, with empty text, zero or false for a stored member
 * that yields no value.
 */
#include "controlplane/records/location_server.h"

#include "controlplane/records/api_fields.h"

LocationServer LocationServer::fromJson(const nlohmann::ordered_json &object)
{
    using namespace ApiFields;
    constexpr const char *record = "LocationServer";
    requireObject(object, record);
    LocationServer r;
    r.id = text(object, record, "id").value_or(QString());
    r.host = text(object, record, "host").value_or(QString());
    r.hostname = text(object, record, "hostname").value_or(QString());
    r.coverSni = text(object, record, "cover_sni").value_or(QString());
    r.score = number(object, record, "score").value_or(0);
    r.jurisdiction = text(object, record, "jurisdiction").value_or(QString());
    // The result is dropped here, as are the retention days below, so neither reaches the record.
    text(object, record, "section");
    r.trafficLogEnabled = flag(object, record, "traffic_log_enabled").value_or(false);
    number(object, record, "traffic_log_retention_days");
    return r;
}
