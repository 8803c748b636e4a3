#include "support/support_ticket_thread.h"

#include "support/support_fields.h"
#include "util/record_fields.h"

SupportTicketThread SupportTicketThread::fromJson(const nlohmann::ordered_json &object)
{
    constexpr const char *record = "SupportTicketThread";
    RecordFields::requireObject(object, record);
    SupportTicketThread thread;
    const auto *ticket = SupportFields::member(object, "ticket");
    thread.ticket = SupportTicketSummary::fromJson(
        ticket && !ticket->is_null() ? *ticket : nlohmann::ordered_json::object());
    if (const auto *messages = RecordFields::list(object, record, "messages")) {
        for (const auto &m : *messages)
            thread.messages.append(SupportTicketMessage::fromJson(m));
    }
    return thread;
}
