#pragma once

#include <QString>

#include <nlohmann/json.hpp>

// One rule of a platform category, shown read-only.
struct PolicyRuleRow
{
    QString type = QStringLiteral("domain_suffix");
    QString value;
    QString action = QStringLiteral("tunnel");
    QString note;

    // Raises RecordFormatError for a value of the wrong type.
    static PolicyRuleRow fromJson(const nlohmann::ordered_json &object);

    bool operator==(const PolicyRuleRow &) const = default;
};
