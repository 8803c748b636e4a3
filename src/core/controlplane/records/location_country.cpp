/*
 * Reads a country and its cities, which in turn read their servers; an error raised in a nested
 * record rejects the whole country.
 */
#include "controlplane/records/location_country.h"

#include "controlplane/records/api_fields.h"

LocationCountry LocationCountry::fromJson(const nlohmann::ordered_json &object)
{
    using namespace ApiFields;
    constexpr const char *record = "LocationCountry";
    requireObject(object, record);
    LocationCountry r;
    r.code = text(object, record, "code").value_or(QString());
    text(object, record, "region");
    number(object, record, "node_count");
    // A fraction is cut, so 87.6 is stored as 87; an absent score cannot be told from 0.
    r.bestScore = number(object, record, "best_score").value_or(0);
    r.cities =
        objects<LocationCity>(list(object, record, "cities"), record, &LocationCity::fromJson);
    text(object, record, "traffic_log_status");
    number(object, record, "traffic_log_max_retention_days");
    return r;
}
