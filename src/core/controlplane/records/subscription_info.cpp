/*
 * Decodes one subscription and ranks status texts by relevance, so that several subscriptions can
 * be compared.
 */
#include "controlplane/records/subscription_info.h"

#include "controlplane/records/api_fields.h"

// Matches the exact lower-case text: "past_due" gives 2, while "Active" falls through to 99.
int SubscriptionInfo::statusRank(const QString &status)
{
    if (status == u"active")
        return 0;
    if (status == u"trialing")
        return 1;
    if (status == u"past_due")
        return 2;
    if (status == u"cancelled")
        return 3;
    if (status == u"expired")
        return 4;
    // Also the rank of "unknown", the status fromJson assumes when none is given.
    return 99;
}

SubscriptionInfo SubscriptionInfo::fromJson(const nlohmann::ordered_json &object)
{
    using namespace ApiFields;
    constexpr const char *record = "SubscriptionInfo";
    requireObject(object, record);
    // The id is read before anything is built, and is not stored.
    requiredText(object, record, "id");
    SubscriptionInfo info;
    info.planCode = text(object, record, "plan_code").value_or(QString());
    info.status = text(object, record, "status").value_or(QStringLiteral("unknown"));
    text(object, record, "provider");
    info.startAt = requiredDateTime(object, record, "start_at");
    info.endAt = requiredDateTime(object, record, "end_at");
    info.autoRenew = flag(object, record, "auto_renew").value_or(false);
    info.cycleMonths = number(object, record, "cycle_months").value_or(1);
    // Stays empty when no cancellation time is given.
    info.cancelledAt = dateTime(object, record, "cancelled_at");
    return info;
}
