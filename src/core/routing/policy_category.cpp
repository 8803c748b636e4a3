/*
 * Builds one category record from a JSON object, filling absent members with defaults.
 */
#include "routing/policy_category.h"

#include "util/record_fields.h"

PolicyCategory PolicyCategory::fromJson(const nlohmann::ordered_json &object)
{
    constexpr const char *record = "PolicyCategory";
    RecordFields::requireObject(object, record);
    PolicyCategory c;
    c.code = RecordFields::text(object, record, "code").value_or(QString());
    c.name = RecordFields::text(object, record, "name").value_or(QString());
    c.description = RecordFields::text(object, record, "description").value_or(QString());
    c.defaultAction =
        RecordFields::text(object, record, "default_action").value_or(QStringLiteral("tunnel"));
    c.serverEnabled = RecordFields::flag(object, record, "server_enabled").value_or(false);
    // Left optional, with no default, because isOn() must tell "never switched" from "switched
    // off": absent falls back to serverEnabled, while false overrides it.
    c.userOverride = RecordFields::flag(object, record, "user_override");
    // An absent override becomes "", which shownAction() reads as "use the default action".
    c.actionOverride = RecordFields::text(object, record, "action_override").value_or(QString());
    c.ruleCount = RecordFields::integer(object, record, "rule_count").value_or(0);
    return c;
}
