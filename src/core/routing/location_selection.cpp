/*
 * Carries a chosen exit location between stored JSON, the app and the configuration fetch. Absence
 * has its own meaning throughout: absent fields are left out of the JSON, and only a selection
 * with every field absent and no hops is automatic. The conversion for the fetch gives up that
 * distinction and drops the hops.
 */
#include "routing/location_selection.h"

#include "controlplane/records/config_selection.h"
#include "util/record_fields.h"

namespace {
constexpr const char *record = "LocationSelection";

// Writes a key only for a value that is present; an empty string is present and is written as "".
void put(nlohmann::ordered_json &out, const char *key, const std::optional<QString> &value)
{
    if (value)
        out[key] = value->toStdString();
}
} // namespace

const LocationSelection &LocationSelection::automatic()
{
    // One shared, default-built object, so callers can hold the reference without copying.
    static const LocationSelection none;
    return none;
}

bool LocationSelection::isAuto() const
{
    // A selection that holds nothing but an entry field or a hop is already not automatic.
    return !m.country && !m.city && !m.server && !m.entryCountry && !m.entryCity &&
           !m.entryServer && m.hops.isEmpty();
}

nlohmann::ordered_json LocationSelection::toJson() const
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    put(out, "country", m.country);
    put(out, "city", m.city);
    put(out, "server", m.server);
    put(out, "entry_country", m.entryCountry);
    put(out, "entry_city", m.entryCity);
    put(out, "entry_server", m.entryServer);
    // An empty list is left out, and fromJson() reads a missing key back as an empty list.
    if (!m.hops.isEmpty())
        out["hops"] = RecordFields::toJsonArray(m.hops);
    return out;
}

LocationSelection LocationSelection::fromJson(const nlohmann::ordered_json &object)
{
    RecordFields::requireObject(object, record);
    Fields f;
    f.country = RecordFields::text(object, record, "country");
    f.city = RecordFields::text(object, record, "city");
    f.server = RecordFields::text(object, record, "server");
    f.entryCountry = RecordFields::text(object, record, "entry_country");
    f.entryCity = RecordFields::text(object, record, "entry_city");
    f.entryServer = RecordFields::text(object, record, "entry_server");
    f.hops = RecordFields::textList(object, record, "hops").value_or(QStringList());
    return LocationSelection(std::move(f));
}

ConfigSelection LocationSelection::toConfigSelection() const
{
    // Absent choices become empty strings, so an absent city and a city of "" look alike from here
    // on.
    ConfigSelection s;
    s.country = m.country.value_or(QString());
    s.city = m.city.value_or(QString());
    s.serverId = m.server.value_or(QString());
    s.entryCountry = m.entryCountry.value_or(QString());
    s.entryCity = m.entryCity.value_or(QString());
    s.entryServerId = m.entryServer.value_or(QString());
    return s;
}

bool LocationSelection::operator==(const LocationSelection &other) const
{
    // Compares the optionals themselves, so an absent city differs from an empty one. A new field
    // has to be added here, in isAuto() and in both JSON directions.
    return m.country == other.m.country && m.city == other.m.city && m.server == other.m.server &&
           m.entryCountry == other.m.entryCountry && m.entryCity == other.m.entryCity &&
           m.entryServer == other.m.entryServer && m.hops == other.m.hops;
}
