#include "support/support_ticket_message.h"

#include "support/support_fields.h"
#include "util/record_fields.h"

SupportTicketMessage SupportTicketMessage::fromJson(const nlohmann::ordered_json &object)
{
    constexpr const char *record = "SupportTicketMessage";
    RecordFields::requireObject(object, record);
    RecordFields::text(object, record, "id");
    SupportTicketMessage m;
    m.authorType =
        RecordFields::text(object, record, "author_type").value_or(QStringLiteral("operator"));
    m.body = RecordFields::text(object, record, "body").value_or(QString());
    m.createdAt = SupportFields::asDate(SupportFields::member(object, "created_at"));
    return m;
}
