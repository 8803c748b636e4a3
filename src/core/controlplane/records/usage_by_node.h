#pragma once

#include <QString>

#include <nlohmann/json.hpp>

// Traffic of the account through one node.
struct UsageByNode
{
    QString nodeId;
    QString hostname;
    QString region;
    qint64 bytesUp = 0;
    qint64 bytesDown = 0;

    static UsageByNode fromJson(const nlohmann::ordered_json &object);
};
