/*
 * Decodes a sign-up answer whose session tokens, credentials and trial verdict share one JSON
 * object; `now` serves only the session's expiry.
 */
#include "controlplane/records/passphrase_signup_result.h"

#include "controlplane/records/api_fields.h"

PassphraseSignupResult PassphraseSignupResult::fromJson(const nlohmann::ordered_json &object,
                                                        const QDateTime &now)
{
    constexpr const char *record = "PassphraseSignupResult";
    ApiFields::requireObject(object, record);
    PassphraseSignupResult result;
    result.session = Session::fromJson(object, now);
    result.accountNumber = ApiFields::requiredText(object, record, "account_number");
    result.passphrase = ApiFields::requiredText(object, record, "passphrase");
    // A missing, null or non-object trial leaves result.trial empty instead of failing the
    // sign-up.
    const auto trial = object.find("trial");
    if (trial != object.end() && trial->is_object())
        result.trial = TrialVerdict::fromJson(*trial);
    return result;
}
