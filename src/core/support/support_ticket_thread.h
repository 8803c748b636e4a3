#pragma once

#include "support/support_ticket_message.h"
#include "support/support_ticket_summary.h"

#include <QList>

// One ticket with its conversation, in the order served.
struct SupportTicketThread
{
    SupportTicketSummary ticket;
    QList<SupportTicketMessage> messages;

    bool isClosed() const { return ticket.status == u"closed"; }

    // A missing "ticket" gives every default, missing "messages" none; members of another
    // kind raise RecordFormatError.
    static SupportTicketThread fromJson(const nlohmann::ordered_json &object);
};
