/*
 * Builds an update record from a JSON object, with an absent or null version or url becoming an
 * empty string and a mistyped member throwing.
 */
#include "updates/update_info.h"

#include "util/record_fields.h"

UpdateInfo UpdateInfo::fromJson(const nlohmann::ordered_json &object)
{
    constexpr const char *record = "UpdateInfo";
    RecordFields::requireObject(object, record);
    RecordFields::text(object, record, "platform");
    RecordFields::text(object, record, "display_name");
    return {RecordFields::text(object, record, "version").value_or(QString()),
            RecordFields::text(object, record, "url").value_or(QString())};
}
