/*
 * Groups the referral code, reward counters and invited users; invitedCount is stored separately
 * and need not equal invited.size().
 */
#pragma once

#include "controlplane/records/referred_user.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

// The account's referral program.
struct ReferralsInfo
{
    QString referralCode;
    QList<ReferredUser> invited;
    qint64 invitedCount = 0;
    qint64 pendingRewards = 0;
    qint64 grantedRewards = 0;

    static ReferralsInfo fromJson(const nlohmann::ordered_json &object);
};
