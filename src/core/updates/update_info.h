#pragma once

#include <QString>

#include <nlohmann/json.hpp>

// The newest build the update endpoint serves for this platform.
struct UpdateInfo
{
    QString version;
    QString url; // "" means the web site's download page

    // "platform" and "display_name" must be texts when present; a member of the wrong kind
    // raises RecordFormatError.
    static UpdateInfo fromJson(const nlohmann::ordered_json &object);

    bool operator==(const UpdateInfo &) const = default;
};
