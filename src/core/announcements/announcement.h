#pragma once

#include <QString>

#include <nlohmann/json.hpp>

// One notice the control plane publishes for the signed-in account.
struct Announcement
{
    QString id;
    QString style = QStringLiteral("info"); // "success", "warning"; anything else shows as info
    QString title;
    QString body;
    QString ctaUrl;
    QString ctaLabel;
    bool dismissible = true;

    // "id" is required; a member of the wrong kind ("locale" included) raises
    // RecordFormatError.
    static Announcement fromJson(const nlohmann::ordered_json &object);

    bool operator==(const Announcement &) const = default;
};
