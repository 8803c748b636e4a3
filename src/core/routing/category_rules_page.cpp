/*
 * Turns JSON text into a page of policy rules; an exception from the parser, a field check or a
 * row replaces the whole page with one whose reason is "parse_error".
 */
#include "routing/category_rules_page.h"

#include "util/record_fields.h"

namespace {

using Json = nlohmann::ordered_json;
constexpr const char *kRecord = "CategoryRulesPage";

CategoryRulesPage readPage(const Json &object)
{
    RecordFields::requireObject(object, kRecord);
    (void)RecordFields::text(object, kRecord, "code"); // checked, not kept
    CategoryRulesPage page;
    page.total = RecordFields::wholeNumber(object, kRecord, "total").value_or(0);
    // Missing or null rules give an empty list, while any other value that is not an array fails
    // the page.
    if (const auto rules = object.find("rules"); rules != object.end() && !rules->is_null()) {
        if (!rules->is_array())
            throw std::runtime_error("rules must be an array");
        for (const Json &row : *rules) {
            // A row that is not an object is skipped, but a throw while reading one discards the
            // rows already read.
            if (row.is_object())
                page.rules.append(PolicyRuleRow::fromJson(row));
        }
    }
    page.reason = RecordFields::text(object, kRecord, "reason").value_or(QString());
    return page;
}

} // namespace

CategoryRulesPage CategoryRulesPage::parseError()
{
    CategoryRulesPage page;
    page.reason = QStringLiteral("parse_error");
    return page;
}

CategoryRulesPage CategoryRulesPage::fromJsonText(const QString &text)
{
    try {
        return readPage(Json::parse(text.toStdString()));
    } catch (...) {
        return parseError();
    }
}
