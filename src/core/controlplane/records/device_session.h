/*
 * Holds the plain values of one session as fromJson() fills them; lastUsedAt stays unset when the
 * answer has none.
 */
#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

#include <nlohmann/json.hpp>

// One signed-in session of the account.
struct DeviceSession
{
    QString id;
    QString deviceLabel;
    QString ipAddress;
    QString userAgent;
    QDateTime createdAt;
    std::optional<QDateTime> lastUsedAt;

    static DeviceSession fromJson(const nlohmann::ordered_json &object);
};
