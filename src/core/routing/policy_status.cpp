/*
 * Reads the core's policy status from JSON text. readStatus does the strict work and throws on a
 * malformed shape, and fromJsonText turns every such failure into the parseError() status, so
 * callers handle one type and no exceptions.
 */
#include "routing/policy_status.h"

#include "util/record_fields.h"

namespace {

using Json = nlohmann::ordered_json;
constexpr const char *kRecord = "PolicyStatus";

PolicyStatus readStatus(const Json &object)
{
    RecordFields::requireObject(object, kRecord);
    PolicyStatus s;
    s.active = RecordFields::flag(object, kRecord, "active").value_or(false);
    s.reason = RecordFields::text(object, kRecord, "reason").value_or(QString());
    s.bundleRev = RecordFields::wholeNumber(object, kRecord, "bundle_rev").value_or(0);
    s.activeRuleCount = RecordFields::integer(object, kRecord, "active_rule_count").value_or(0);
    // A missing or null list means no categories, while any other non-array is an error. A
    // category that throws while being read rejects the whole status, not just its own entry.
    if (const auto list = object.find("categories"); list != object.end() && !list->is_null()) {
        if (!list->is_array())
            throw std::runtime_error("categories must be an array");
        for (const Json &category : *list)
            s.categories.append(PolicyCategory::fromJson(category));
    }
    return s;
}

} // namespace

PolicyStatus PolicyStatus::parseError()
{
    // The other fields keep their defaults, so an unreadable status is inactive and has no
    // categories.
    PolicyStatus s;
    s.reason = QStringLiteral("parse_error");
    return s;
}

PolicyStatus PolicyStatus::fromJsonText(const QString &text)
{
    try {
        return readStatus(Json::parse(text.toStdString()));
    } catch (...) {
        return parseError();
    }
}
