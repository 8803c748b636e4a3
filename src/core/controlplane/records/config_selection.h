#pragma once

#include <QString>

// The chosen location for a configuration fetch; an empty part is not sent.
struct ConfigSelection
{
    QString country;
    QString city;
    QString serverId;
    QString entryCountry;
    QString entryCity;
    QString entryServerId;
};
