#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// One platform category of the core's policy: a rule set the service supplies and the core
// enforces; the client shows it and switches it.
struct PolicyCategory
{
    QString code;
    QString name;
    QString description;
    QString defaultAction = QStringLiteral("tunnel");
    bool serverEnabled = false;
    std::optional<bool> userOverride;
    QString actionOverride;
    qint64 ruleCount = 0;

    // The user's switch wins over the server's default.
    bool isOn() const { return userOverride.value_or(serverEnabled); }
    QString shownAction() const
    {
        return actionOverride.isEmpty() ? defaultAction : actionOverride;
    }

    // Raises RecordFormatError for a value of the wrong type.
    static PolicyCategory fromJson(const nlohmann::ordered_json &object);

    bool operator==(const PolicyCategory &) const = default;
};
