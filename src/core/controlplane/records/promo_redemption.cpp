/*
 * Decodes a promo redemption down to its benefit days, zero when none are given.
 */
#include "controlplane/records/promo_redemption.h"

#include "controlplane/records/api_fields.h"

PromoRedemption PromoRedemption::fromJson(const nlohmann::ordered_json &object)
{
    using namespace ApiFields;
    constexpr const char *record = "PromoRedemption";
    requireObject(object, record);
    PromoRedemption r;
    text(object, record, "plan");
    r.benefitDays = number(object, record, "benefit_days").value_or(0);
    // Read but not stored, like the plan above.
    nonEmptyDateTime(object, record, "benefit_expires_at");
    return r;
}
