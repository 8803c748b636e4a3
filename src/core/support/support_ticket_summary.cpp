#include "support/support_ticket_summary.h"

#include "support/support_fields.h"
#include "util/record_fields.h"

SupportTicketSummary SupportTicketSummary::fromJson(const nlohmann::ordered_json &object)
{
    constexpr const char *record = "SupportTicketSummary";
    RecordFields::requireObject(object, record);
    SupportTicketSummary t;
    t.id = RecordFields::text(object, record, "id").value_or(QString());
    t.number = SupportFields::asInt(SupportFields::member(object, "number"));
    t.subject = RecordFields::text(object, record, "subject").value_or(QString());
    t.status = RecordFields::text(object, record, "status").value_or(QStringLiteral("open"));
    RecordFields::text(object, record, "channel");
    RecordFields::text(object, record, "category");
    t.updatedAt = SupportFields::asDate(SupportFields::member(object, "updated_at"));
    return t;
}
