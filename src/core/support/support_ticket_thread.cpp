#include "support/support_ticket_thread.h"

#include "support/support_fields.h"
#include "util/record_fields.h"
#include "util/record_format_error.h"

SupportTicketThread SupportTicketThread::fromJson(const nlohmann::ordered_json &object)
{
    constexpr const char *record = "SupportTicketThread";
    RecordFields::requireObject(object, record);
    SupportTicketThread thread;
    const auto *ticket = SupportFields::member(object, "ticket");
    thread.ticket = SupportTicketSummary::fromJson(
        ticket && !ticket->is_null() ? *ticket : nlohmann::ordered_json::object());
    const auto *messages = SupportFields::member(object, "messages");
    if (messages && !messages->is_null()) {
        if (!messages->is_array())
            throw RecordFormatError(QStringLiteral("SupportTicketThread.messages is no list"));
        for (const auto &m : *messages)
            thread.messages.append(SupportTicketMessage::fromJson(m));
    }
    return thread;
}
