#pragma once

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

// One device registered to the account.
struct TunnelDevice
{
    QString id;
    QString name;
    QDateTime lastSeen;

    static TunnelDevice fromJson(const nlohmann::ordered_json &object);
};
