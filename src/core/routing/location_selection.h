#pragma once

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

struct ConfigSelection;

// Where traffic should leave the tunnel: nothing chosen (automatic), a country, or one server of a
// city. The entry fields and hops only come from stored JSON and are carried through unchanged.
class LocationSelection final
{
public:
    struct Fields
    {
        std::optional<QString> country = {};
        std::optional<QString> city = {};
        std::optional<QString> server = {};
        std::optional<QString> entryCountry = {};
        std::optional<QString> entryCity = {};
        std::optional<QString> entryServer = {};
        QStringList hops = {};
    };

    LocationSelection() = default;
    explicit LocationSelection(Fields fields)
        : m(std::move(fields))
    {
    }

    // The automatic selection.
    static const LocationSelection &automatic();

    const std::optional<QString> &country() const { return m.country; }
    const std::optional<QString> &city() const { return m.city; }
    const std::optional<QString> &server() const { return m.server; }
    const std::optional<QString> &entryCountry() const { return m.entryCountry; }
    const std::optional<QString> &entryCity() const { return m.entryCity; }
    const std::optional<QString> &entryServer() const { return m.entryServer; }
    const QStringList &hops() const { return m.hops; }

    // Only absence counts: an empty string is a chosen value.
    bool isAuto() const;

    nlohmann::ordered_json toJson() const;
    // Raises RecordFormatError on a value of the wrong type.
    static LocationSelection fromJson(const nlohmann::ordered_json &object);

    // The query parts of a configuration fetch; hops are not sent.
    ConfigSelection toConfigSelection() const;

    bool operator==(const LocationSelection &other) const;

private:
    Fields m;
};
