#pragma once

#include "controlplane/records/location_server.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

// One city of a country with its servers.
struct LocationCity
{
    QString name;
    QList<LocationServer> servers;

    static LocationCity fromJson(const nlohmann::ordered_json &object);
};
