/*
 * Reads one announcement from JSON; apart from the id, a missing member takes a default.
 */
#include "announcements/announcement.h"

#include "util/record_fields.h"
#include "util/record_format_error.h"

Announcement Announcement::fromJson(const nlohmann::ordered_json &object)
{
    constexpr const char *record = "Announcement";
    RecordFields::requireObject(object, record);
    Announcement a;
    const auto id = RecordFields::text(object, record, "id");
    // The id has no default because AnnouncementProvider::dismiss() finds an announcement by it
    // and passes it on to the service.
    if (!id)
        throw RecordFormatError(QStringLiteral("Announcement.id is missing"));
    a.id = *id;
    a.style = RecordFields::text(object, record, "style").value_or(QStringLiteral("info"));
    a.title = RecordFields::text(object, record, "title").value_or(QString());
    a.body = RecordFields::text(object, record, "body").value_or(QString());
    a.ctaUrl = RecordFields::text(object, record, "cta_url").value_or(QString());
    a.ctaLabel = RecordFields::text(object, record, "cta_label").value_or(QString());
    a.dismissible = RecordFields::flag(object, record, "dismissible").value_or(true);
    // The value is thrown away on purpose: the call is here for its type check, and without it a
    // "locale" of the wrong kind would pass.
    RecordFields::text(object, record, "locale");
    return a;
}
