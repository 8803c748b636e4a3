/*
 * Reads a city and, through LocationServer::fromJson, its servers; an absent name becomes empty
 * text and an absent list an empty one.
 */
#include "controlplane/records/location_city.h"

#include "controlplane/records/api_fields.h"

LocationCity LocationCity::fromJson(const nlohmann::ordered_json &object)
{
    using namespace ApiFields;
    constexpr const char *record = "LocationCity";
    requireObject(object, record);
    LocationCity r;
    r.name = text(object, record, "name").value_or(QString());
    // The result is dropped, but a member of another type still raises.
    number(object, record, "node_count");
    number(object, record, "best_score");
    r.servers =
        objects<LocationServer>(list(object, record, "servers"), record, &LocationServer::fromJson);
    text(object, record, "traffic_log_status");
    number(object, record, "traffic_log_max_retention_days");
    return r;
}
