// Support tickets, announcements, brand, update checks and connect-error reports.
#include "sim_api.h"

#include "sim_api_helpers.h"
#include "sim_demo_data.h"

using nlohmann::ordered_json;
using namespace SimApiHelpers;

namespace {

// Shared by the ticket list and the single-ticket answer, so both describe a ticket with the same
// fields.
ordered_json ticketSummary(const SimTicket &t)
{
    return {{"id", s(t.id)},
            {"number", t.number},
            {"subject", s(t.subject)},
            {"status", s(t.status)},
            {"updated_at", s(SimState::isoTime(t.updatedAt))}};
}

} // namespace

// The handlers registered with `true` use `ses` without a null test, so they count on the router
// to supply a session. Each one also compares the account id itself, because the ticket list holds
// the tickets of all accounts together.
void SimApi::addSupportRoutes()
{
    add("GET", "/v1/support/unread-count", true, [this](const SimRequest &, auto, SimSession *ses) {
        int count = 0;
        for (const SimTicket &t : m_state.tickets()) {
            // Adds up unread messages, not tickets: two tickets with 2 and 1 unread give a count
            // of 3.
            if (t.accountId == ses->accountId)
                count += t.unreadForUser;
        }
        return SimResponse::json(200, {{"count", count}});
    });

    add("GET", "/v1/support/tickets", true, [this](const SimRequest &r, auto, SimSession *ses) {
        const QString status = r.queryItem(QStringLiteral("status"));
        ordered_json tickets = ordered_json::array();
        for (const SimTicket &t : m_state.tickets()) {
            // A missing status and "all" both mean no filter. Other values must match exactly, so
            // an unknown status gives an empty list rather than an error.
            if (t.accountId == ses->accountId &&
                (status.isEmpty() || status == u"all" || status == t.status))
                tickets.push_back(ticketSummary(t));
        }
        return SimResponse::json(200, {{"tickets", tickets}});
    });

    add("GET", "/v1/support/tickets/{id}", true,
        [this](const SimRequest &, const QStringList &params, SimSession *ses) {
            for (SimTicket &t : m_state.tickets()) {
                // A ticket of another account is skipped like an unknown id, so both end in the
                // same 404 and the answer does not show that the ticket exists.
                if (t.id != params[0] || t.accountId != ses->accountId)
                    continue;
                // Reading a ticket marks it as read, so this GET changes state and lowers the next
                // unread count. That is why the loop takes a non-const reference.
                t.unreadForUser = 0;
                ordered_json messages = ordered_json::array();
                for (const SimTicketMessage &m : t.messages)
                    messages.push_back({{"id", s(m.id)},
                                        {"author_type", s(m.authorType)},
                                        {"body", s(m.body)},
                                        {"created_at", s(SimState::isoTime(m.createdAt))}});
                return SimResponse::json(200,
                                         {{"ticket", ticketSummary(t)}, {"messages", messages}});
            }
            return SimResponse::error(404, "ticket_not_found");
        });

    add("POST", "/v1/support/tickets/{id}/messages", true,
        [this](const SimRequest &r, const QStringList &params, SimSession *ses) {
            SimResponse refusal;
            const auto body = objectBody(r, &refusal);
            if (!body)
                return refusal;
            // Replies are stored trimmed, and text of blanks alone counts as empty.
            const QString text = str(*body, "body").trimmed();
            if (text.isEmpty())
                return SimResponse::error(400, "invalid_input", "the message is empty");
            for (SimTicket &t : m_state.tickets()) {
                if (t.id != params[0] || t.accountId != ses->accountId)
                    continue;
                // A closed ticket takes no more replies. With any other status the reply goes in
                // and sets the ticket to open again.
                if (t.status == u"closed")
                    return SimResponse::error(409, "ticket_closed");
                t.messages.append({QStringLiteral("msg_") + SimState::randomToken(6),
                                   QStringLiteral("user"), text, m_state.now()});
                t.status = QStringLiteral("open");
                t.updatedAt = m_state.now();
                return SimResponse::json(201, {{"ok", true}});
            }
            return SimResponse::error(404, "ticket_not_found");
        });

    // An anonymous ticket may come without a bearer token; it is then filed under no account.
    add("POST", "/v1/support/tickets", false, [this](const SimRequest &r, auto, SimSession *) {
        SimResponse refusal;
        const auto body = objectBody(r, &refusal);
        if (!body)
            return refusal;
        const bool anonymous = body->value("anonymous", false);
        SimSession *ses = nullptr;
        // The token may be left out only when the ticket is anonymous and no Authorization header
        // came. An anonymous request that does send the header must still pass `authenticate`, so
        // a bad token is refused there too.
        if (!anonymous || !r.header("Authorization").isEmpty()) {
            ses = authenticate(r, &refusal);
            if (!ses)
                return refusal;
        }
        const QString text = str(*body, "body");
        // Trimming serves this test alone; subject and body are stored as they were sent.
        if (str(*body, "subject").trimmed().isEmpty() || text.trimmed().isEmpty())
            return SimResponse::error(400, "invalid_input", "subject and body are required");
        SimTicket t;
        t.id = QStringLiteral("tkt_") + SimState::randomToken(6);
        // The number is drawn after the checks above, so a refused request does not ask for one.
        t.number = m_state.nextTicketNumber();
        // `ses` may be null only for an anonymous ticket, so the flag has to be tested before the
        // pointer is used. A valid token does not link an anonymous ticket to its account.
        t.accountId = anonymous ? QString() : ses->accountId;
        t.subject = str(*body, "subject");
        t.category = str(*body, "category");
        t.updatedAt = m_state.now();
        // A ticket sent without context stores an empty object rather than JSON null.
        t.context = body->value("context", ordered_json::object());
        t.logs = str(*body, "logs");
        t.messages.append({QStringLiteral("msg_") + SimState::randomToken(6),
                           QStringLiteral("user"), text, m_state.now()});
        m_state.tickets().append(t);
        return SimResponse::json(201, {{"id", s(t.id)}, {"number", t.number}});
    });

    add("GET", "/v1/me/announcements", true, [this](const SimRequest &r, auto, SimSession *ses) {
        const QString lang = r.queryItem(QStringLiteral("lang"));
        // `value()` gives an empty set for an account that has dismissed nothing and, unlike
        // `operator[]`, adds no entry for it.
        const QSet<QString> dismissed = m_state.dismissedAnnouncements().value(ses->accountId);
        ordered_json items = ordered_json::array();
        for (const SimAnnouncement &a : m_state.announcements()) {
            // The locale must equal `lang` exactly: an item for "de" is left out for "de-DE" and
            // when no language is given.
            if (dismissed.contains(a.id) || (!a.locale.isEmpty() && a.locale != lang))
                continue;
            ordered_json item{{"id", s(a.id)},
                              {"style", s(a.style)},
                              {"title", s(a.title)},
                              {"body", s(a.body)},
                              {"cta_url", s(a.ctaUrl)},
                              {"cta_label", s(a.ctaLabel)},
                              {"dismissible", a.dismissible}};
            if (!a.locale.isEmpty())
                item["locale"] = s(a.locale);
            items.push_back(item);
        }
        return SimResponse::json(200, {{"announcements", items}});
    });

    add("POST", "/v1/me/announcements/{id}/dismiss", true,
        [this](const SimRequest &, const QStringList &params, SimSession *ses) {
            for (const SimAnnouncement &a : m_state.announcements()) {
                if (a.id != params[0])
                    continue;
                if (!a.dismissible)
                    return SimResponse::error(409, "not_dismissible");
                // Dismissals are kept per account in a set, so dismissing the same item twice
                // gives 204 both times and leaves it visible to other accounts.
                m_state.dismissedAnnouncements()[ses->accountId].insert(a.id);
                return SimResponse::empty(204);
            }
            return SimResponse::error(404, "announcement_not_found");
        });

    add("GET", "/v1/me/branding", true,
        [this](const SimRequest &, auto, auto) { return SimResponse::json(200, m_state.brand()); });

    add("GET", "/v1/public/brand/logo.svg", false, [](const SimRequest &, auto, auto) {
        // Built by hand because `SimResponse::json` would label the body as application/json.
        SimResponse r;
        r.addHeader("Content-Type", "image/svg+xml");
        r.body = SimDemoData::partnerLogoSvg();
        return r;
    });

    add("GET", "/v1/public/updates/{platform}", false,
        [this](const SimRequest &, const QStringList &params, auto) {
            // Platform names are matched exactly. `constFind` looks up without adding an entry, so
            // asking for an unknown platform leaves the channels as they were.
            const auto it = m_state.updates().constFind(params[0]);
            if (it == m_state.updates().cend())
                return SimResponse::error(404, "no_update_channel");
            return SimResponse::json(200, *it);
        });

    add("POST", "/v1/support/client-errors", true,
        [this](const SimRequest &r, auto, SimSession *ses) {
            SimResponse refusal;
            // Not const, because the account id is written into the document before it is stored.
            // That write replaces any `account_id` the client put there itself.
            auto body = objectBody(r, &refusal);
            if (!body)
                return refusal;
            // Only `message` is checked; the other fields of the report are stored as they came.
            if (!isString(*body, "message"))
                return SimResponse::error(400, "invalid_input", "message is required");
            (*body)["account_id"] = s(ses->accountId);
            m_state.clientErrors().append(*body);
            return SimResponse::empty(202);
        });
}
