#pragma once

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// One billing subscription of the account.
struct SubscriptionInfo
{
    QString planCode;
    QString status = QStringLiteral("unknown");
    QDateTime startAt;
    QDateTime endAt;
    bool autoRenew = false;
    qint64 cycleMonths = 1;
    std::optional<QDateTime> cancelledAt;

    // Lower is more relevant: active, trialing, past_due, cancelled, expired, anything else.
    static int statusRank(const QString &status);

    static SubscriptionInfo fromJson(const nlohmann::ordered_json &object);
};
