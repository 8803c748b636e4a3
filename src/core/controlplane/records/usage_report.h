#pragma once

#include "controlplane/records/usage_point.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

// Traffic usage over a period; a negative remaining quota means no quota.
struct UsageReport
{
    QString period = QStringLiteral("7d");
    qint64 totalBytes = 0;
    qint64 quotaRemaining = -1;
    QString plan;
    QList<UsagePoint> series;

    static UsageReport fromJson(const nlohmann::ordered_json &object);
};
