/*
 * Turns one JSON object into a rule row, giving absent fields the same defaults as the struct's
 * own initialisers.
 */
#include "routing/policy_rule_row.h"

#include "util/record_fields.h"

PolicyRuleRow PolicyRuleRow::fromJson(const nlohmann::ordered_json &object)
{
    // Passed to each reader as the record's name, next to the field's name.
    constexpr const char *record = "PolicyRuleRow";
    PolicyRuleRow row;
    row.type = RecordFields::text(object, record, "type").value_or(QStringLiteral("domain_suffix"));
    row.value = RecordFields::text(object, record, "value").value_or(QString());
    row.action = RecordFields::text(object, record, "action").value_or(QStringLiteral("tunnel"));
    row.note = RecordFields::text(object, record, "note").value_or(QString());
    return row;
}
