/*
 * Plain values of one server, filled by fromJson; a default-constructed one has score zero and
 * logging off.
 */
#pragma once

#include <QString>

#include <nlohmann/json.hpp>

// One server of a city.
struct LocationServer
{
    QString id;
    QString host;
    QString hostname;
    QString coverSni;
    qint64 score = 0;
    QString jurisdiction;
    bool trafficLogEnabled = false;

    static LocationServer fromJson(const nlohmann::ordered_json &object);
};
