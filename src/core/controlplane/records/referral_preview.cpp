/*
 * Decodes the discount of an invite code. Both forms are read independently: 1500 basis points
 * alone leave the percentage at 0.
 */
#include "controlplane/records/referral_preview.h"

#include "controlplane/records/api_fields.h"

ReferralPreview ReferralPreview::fromJson(const nlohmann::ordered_json &object)
{
    using namespace ApiFields;
    constexpr const char *record = "ReferralPreview";
    requireObject(object, record);
    ReferralPreview r;
    r.discountBps = number(object, record, "discount_bps").value_or(0);
    r.discountPct = real(object, record, "discount_pct").value_or(0);
    return r;
}
