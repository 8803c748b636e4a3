/*
 * Decodes the referral program, passing the entries of "invited" to ReferredUser::fromJson.
 */
#include "controlplane/records/referrals_info.h"

#include "controlplane/records/api_fields.h"

ReferralsInfo ReferralsInfo::fromJson(const nlohmann::ordered_json &object)
{
    using namespace ApiFields;
    constexpr const char *record = "ReferralsInfo";
    requireObject(object, record);
    ReferralsInfo r;
    r.referralCode = text(object, record, "referral_code").value_or(QString());
    // A stray non-object among the invited users is skipped, not fatal.
    r.invited = objects<ReferredUser>(list(object, record, "invited"), record,
                                      &ReferredUser::fromJson, true);
    // Taken from its own member, not from the list: with three entries, one of them stray, and a
    // count of 3, two users stand beside that 3.
    r.invitedCount = number(object, record, "invited_count").value_or(0);
    r.pendingRewards = number(object, record, "pending_rewards").value_or(0);
    r.grantedRewards = number(object, record, "granted_rewards").value_or(0);
    return r;
}
