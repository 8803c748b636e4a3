/*
 * Plain values of one invited user; createdAt may be empty and must be tested before use.
 */
#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

#include <nlohmann/json.hpp>

// One user the account invited.
struct ReferredUser
{
    QString email;
    std::optional<QDateTime> createdAt;
    QString rewardStatus;
    qint64 rewardAmount = 0;

    static ReferredUser fromJson(const nlohmann::ordered_json &object);
};
