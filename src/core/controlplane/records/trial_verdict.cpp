#include "controlplane/records/trial_verdict.h"

#include "controlplane/records/api_fields.h"

TrialVerdict TrialVerdict::fromJson(const nlohmann::ordered_json &object)
{
    constexpr const char *record = "TrialVerdict";
    ApiFields::requireObject(object, record);
    TrialVerdict verdict;
    // Only the literal true grants; "yes", 1 and the like do not.
    const auto granted = object.find("granted");
    verdict.granted = granted != object.end() && granted->is_boolean() && granted->get<bool>();
    verdict.reason = ApiFields::text(object, record, "reason").value_or(QString());
    return verdict;
}
