#pragma once

#include <QtGlobal>

#include <nlohmann/json.hpp>

// One point of a traffic usage series.
struct UsagePoint
{
    qint64 bytes = 0;

    static UsagePoint fromJson(const nlohmann::ordered_json &object);
};
