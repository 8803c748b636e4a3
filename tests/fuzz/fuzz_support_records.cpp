// A support answer body read as every record the support client decodes: the unread count, a
// filing's number, a ticket list, one ticket's thread and its messages. A wrong shape must raise
// the record error; nothing else may escape.
#include "support/support_service.h"
#include "support/support_ticket_message.h"
#include "support/support_ticket_summary.h"
#include "support/support_ticket_thread.h"
#include "util/record_fields.h"
#include "util/record_format_error.h"

#include "record_decode.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

using Json = nlohmann::ordered_json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    decodeRecord([&] { (void)SupportService::_unreadCountOf(body); });
    (void)SupportService::_submittedNumber(body);
    Json object;
    try {
        object = RecordFields::parseObject(body, "Body");
    } catch (const RecordFormatError &) {
        return 0;
    }
    decodeRecord([&] { (void)SupportTicketThread::fromJson(object); });
    decodeRecord([&] { (void)SupportTicketSummary::fromJson(object); });
    decodeRecord([&] { (void)SupportTicketMessage::fromJson(object); });
    decodeRecord([&] {
        if (const Json *tickets = RecordFields::list(object, "SupportTickets", "tickets")) {
            for (const Json &ticket : *tickets)
                (void)SupportTicketSummary::fromJson(ticket);
        }
    });
    return 0;
}
