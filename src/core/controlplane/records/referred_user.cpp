/*
 * Decodes one entry of the invited users that ReferralsInfo collects.
 */
#include "controlplane/records/referred_user.h"

#include "controlplane/records/api_fields.h"

ReferredUser ReferredUser::fromJson(const nlohmann::ordered_json &object)
{
    using namespace ApiFields;
    constexpr const char *record = "ReferredUser";
    requireObject(object, record);
    ReferredUser r;
    r.email = text(object, record, "email").value_or(QString());
    // Stays optional, with no substitute date, so code that shows it must test it first.
    r.createdAt = lenientDateTime(object, record, "created_at");
    // Read, but not part of the record.
    flag(object, record, "email_verified");
    r.rewardStatus = text(object, record, "reward_status").value_or(QString());
    r.rewardAmount = number(object, record, "reward_amount").value_or(0);
    return r;
}
