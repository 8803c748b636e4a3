/*
 * Decodes the account record, writes its reduced cache form and tells whether access has lapsed.
 * The cache uses the same keys as fromJson, so both kinds of object go through one decoder;
 * members the cache leaves out then take their defaults.
 */
#include "controlplane/records/me_response.h"

#include "controlplane/records/api_fields.h"

bool MeResponse::accessLapsed() const
{
    // The trial comes first because a trial account whose plan is "free" would otherwise count as
    // lapsed.
    if (isTrial)
        return false;
    return plan.isEmpty() || plan == u"free";
}

MeResponse MeResponse::fromJson(const nlohmann::ordered_json &object)
{
    using namespace ApiFields;
    constexpr const char *record = "MeResponse";
    requireObject(object, record);
    MeResponse me;
    me.accountId = requiredText(object, record, "account_id");
    me.accountNumber = text(object, record, "account_number").value_or(QString());
    me.hasPassphrase = flag(object, record, "has_passphrase").value_or(false);
    me.hasPassword = flag(object, record, "has_password").value_or(false);
    me.oauthProvider = text(object, record, "oauth_provider").value_or(QString());
    me.email = text(object, record, "email").value_or(QString());
    // An absent plan becomes "free", so without a trial accessLapsed() returns true for it.
    me.plan = text(object, record, "plan").value_or(QStringLiteral("free"));
    me.emailVerified = flag(object, record, "email_verified").value_or(false);
    me.deviceCount = integer(object, record, "device_count").value_or(0);
    me.isTrial = flag(object, record, "is_trial").value_or(false);
    me.trialEndsAt = lenientDateTime(object, record, "trial_ends_at");
    me.trialDaysLeft = number(object, record, "trial_days_left").value_or(0);
    me.trialHoursLeft = number(object, record, "trial_hours_left").value_or(0);
    return me;
}

nlohmann::ordered_json MeResponse::toCacheJson() const
{
    using ApiFields::toJsonText;
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["account_id"] = toJsonText(accountId);
    json["email"] = toJsonText(email);
    json["plan"] = toJsonText(plan);
    json["email_verified"] = emailVerified;
    json["device_count"] = deviceCount;
    json["is_trial"] = isTrial;
    // Without an end date the key is still written, holding null.
    json["trial_ends_at"] =
        trialEndsAt ? nlohmann::ordered_json(toJsonText(trialEndsAt->toString(Qt::ISODateWithMs)))
                    : nlohmann::ordered_json(nullptr);
    // The hours left are not cached, so they read back as 0.
    json["trial_days_left"] = trialDaysLeft;
    return json;
}
