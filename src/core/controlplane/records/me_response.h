#pragma once

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// The account record.
struct MeResponse
{
    QString accountId;
    QString accountNumber;
    bool hasPassphrase = false;
    bool hasPassword = false;
    QString oauthProvider;
    QString email;
    QString plan = QStringLiteral("free");
    bool emailVerified = false;
    qint64 deviceCount = 0;
    bool isTrial = false;
    std::optional<QDateTime> trialEndsAt;
    qint64 trialDaysLeft = 0;
    qint64 trialHoursLeft = 0;

    // No trial and the free plan (or none).
    bool accessLapsed() const;

    static MeResponse fromJson(const nlohmann::ordered_json &object);
    // The cached form: only the members the account screens need before the next pull.
    nlohmann::ordered_json toCacheJson() const;
};
