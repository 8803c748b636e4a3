/*
 * Holds one country and its cities, each city being a LocationCity; fromJson builds it from
 * ordered JSON.
 */
#pragma once

#include "controlplane/records/location_city.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

// One country of the location tree.
struct LocationCountry
{
    QString code;
    qint64 bestScore = 0;
    QList<LocationCity> cities;

    static LocationCountry fromJson(const nlohmann::ordered_json &object);
};
