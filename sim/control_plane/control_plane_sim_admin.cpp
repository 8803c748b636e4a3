// Test control over HTTP ("/__sim/..."), for runs of the executable.
#include "control_plane_sim.h"

#include "http_connection.h"
#include "sim_api_helpers.h"
#include "sim_request.h"
#include "sim_response.h"

using nlohmann::ordered_json;
using namespace SimApiHelpers;

namespace {

// A key that is absent and a value of the wrong type both yield the fallback. The check accepts
// integers only, so {"times": 2} gives 2 while "2" and 2.0 give the fallback.
int intOf(const nlohmann::ordered_json &body, const char *key, int fallback)
{
    const auto it = body.find(key);
    return it != body.end() && it->is_number_integer() ? it->get<int>() : fallback;
}

// Each header becomes a [name, value] pair in an array, not a key of an object, so repeated names
// and the order of arrival survive in the journal output.
ordered_json headersJson(const QList<QPair<QByteArray, QByteArray>> &headers)
{
    ordered_json out = ordered_json::array();
    for (const auto &h : headers)
        out.push_back(ordered_json::array({h.first.toStdString(), h.second.toStdString()}));
    return out;
}

} // namespace

// Picks one branch by path and method, and each way through sends a single response. That matters
// because HttpConnection stays busy after handing over a request and reads no further one until it
// has been answered.
void ControlPlaneSim::handleAdmin(HttpConnection *connection, const SimRequest &request)
{
    // The caller must pass only paths that start with this prefix, because its length is cut off
    // without a check: "/__sim/health" becomes "/health".
    const QString path = request.path.mid(int(qstrlen("/__sim")));
    const QByteArray &method = request.method;
    SimResponse refusal;
    // The refusal is sent only for methods that need a body. GET and DELETE go on without one.
    const auto body = objectBody(request, &refusal, true);
    if (!body && method != "GET" && method != "DELETE") {
        connection->sendResponse(refusal);
        return;
    }
    // With no body, lookups run against an empty object, so the branches below need no null check.
    const nlohmann::ordered_json b = body ? *body : nlohmann::ordered_json::object();
    const auto reply = [connection](const ordered_json &doc, int status = 200) {
        connection->sendResponse(SimResponse::json(status, doc));
    };

    // No method is compared here, so any request that passed the body check gets the answer.
    if (path == u"/health") {
        reply({{"ok", true}});
    } else if (path == u"/accounts" && method == "POST") {
        // The account is created first and then adjusted through the pointer looked up by its new
        // id. The plan falls back to "pro" unless the body holds it as a string.
        const QString id =
            addEmailAccount(str(b, "email"), str(b, "password"),
                            isString(b, "plan") ? str(b, "plan") : QStringLiteral("pro"));
        SimAccount *account = m_state->account(id);
        // The present limit is its own fallback, so a request without device_limit changes
        // nothing.
        account->deviceLimit = intOf(b, "device_limit", account->deviceLimit);
        // Zero, negative or missing trial_days leaves the trial end untouched. A value of 7 puts
        // it seven days after the simulator's own clock, not the system's.
        if (const int trialDays = intOf(b, "trial_days", 0); trialDays > 0)
            account->trialEndsAt = m_state->now().addDays(trialDays);
        if (b.value("demo_history", false))
            seedDemoAccountData(id);
        reply({{"account_id", s(id)}}, 201);
    } else if (path == u"/accounts/passphrase" && method == "POST") {
        // The body chooses only the plan. Number and passphrase are generated, so the answer has
        // to carry them or the caller could not sign in.
        const PassphraseAccount a =
            addPassphraseAccount(isString(b, "plan") ? str(b, "plan") : QStringLiteral("pro"));
        reply({{"account_id", s(a.accountId)},
               {"account_number", s(a.accountNumber)},
               {"passphrase", s(a.passphrase)}},
              201);
    } else if (path == u"/login-code" && method == "GET") {
        // The address comes from the query string, because a GET may arrive without a body.
        reply({{"code", s(lastLoginCode(request.queryItem(QStringLiteral("email"))))}});
    } else if (path == u"/outbox" && method == "GET") {
        ordered_json mails = ordered_json::array();
        for (const auto &m : m_state->outbox())
            mails.push_back({{"email", s(m.email)}, {"kind", s(m.kind)}, {"code", s(m.code)}});
        reply({{"mails", mails}});
    } else if (path == u"/config/change" && method == "POST") {
        changeConfig(str(b, "account_id"));
        reply({{"ok", true}});
    } else if (path == u"/events" && method == "POST") {
        // An empty object is enough apart from the account: the event name then defaults to
        // config_changed and the data to an empty string.
        pushEvent(str(b, "account_id"),
                  isString(b, "event") ? str(b, "event") : QStringLiteral("config_changed"),
                  isString(b, "data") ? str(b, "data") : QString());
        reply({{"ok", true}});
    } else if (path == u"/brand" && method == "POST") {
        // Leaving out "partner" counts as false, so the same route switches in both directions.
        usePartnerBrand(b.value("partner", false));
        reply({{"ok", true}});
    } else if (path == u"/streams/drop" && method == "POST") {
        dropStreams(str(b, "account_id"));
        reply({{"ok", true}});
    } else if (path == u"/faults" && method == "POST") {
        bool ok = false;
        SimFault f;
        // The kind is resolved before anything is stored, so an unknown name is answered with 400
        // and adds no fault.
        f.kind = SimFault::kindFromName(str(b, "kind"), &ok);
        if (!ok) {
            connection->sendResponse(SimResponse::error(400, "unknown_fault_kind"));
            return;
        }
        f.method = str(b, "method").toUtf8();
        f.path = str(b, "path");
        // Omitted numbers take fixed fallbacks: a body with only a kind and "times": 2 gives
        // listener -1, times 2, delayMs 0 and status 500.
        f.listener = intOf(b, "listener", -1);
        f.times = intOf(b, "times", -1);
        f.delayMs = intOf(b, "delay_ms", 0);
        f.status = intOf(b, "status", 500);
        f.body = str(b, "body").toUtf8();
        addFault(f);
        reply({{"ok", true}}, 201);
    } else if (path == u"/faults" && method == "DELETE") {
        clearFaults();
        reply({{"ok", true}});
    } else if (path.startsWith(QStringLiteral("/listeners/")) && path.endsWith(u"/fault") &&
               method == "POST") {
        // Splitting "/listeners/2/fault" at the slashes gives an empty field 0, "listeners", "2"
        // and "fault", so field 2 is the index. Text that is not a number turns into 0, the
        // primary.
        const int index = path.section(QLatin1Char('/'), 2, 2).toInt();
        const QString name = str(b, "fault");
        // None stays in place for any name other than the three below, and this is also how a
        // fault is lifted again.
        SimListenerFault fault = SimListenerFault::None;
        if (name == u"refuse")
            fault = SimListenerFault::Refuse;
        else if (name == u"close")
            fault = SimListenerFault::CloseOnAccept;
        else if (name == u"reset")
            fault = SimListenerFault::ResetOnAccept;
        // Setting None on the primary is still let through, since it cannot cut off this route.
        if (index == 0 && fault != SimListenerFault::None) {
            // The primary carries this control route; refusing it would lock the caller out.
            connection->sendResponse(SimResponse::error(400, "primary_is_control"));
            return;
        }
        setListenerFault(index, fault);
        reply({{"ok", true}});
    } else if (path == u"/journal" && method == "GET") {
        ordered_json entries = ordered_json::array();
        for (const SimJournalEntry &e : std::as_const(m_journal))
            entries.push_back({{"method", e.method.toStdString()},
                               {"path", s(e.path)},
                               {"raw_path", s(e.rawPath)},
                               {"query", s(e.query)},
                               {"headers", headersJson(e.headers)},
                               {"body", e.body.toStdString()},
                               {"listener", e.listener},
                               {"status", e.status}});
        reply({{"entries", entries}});
    } else if (path == u"/journal" && method == "DELETE") {
        clearJournal();
        reply({{"ok", true}});
    } else if (path == u"/qr/reject" && method == "POST") {
        // Taken by reference, because the new state is written through the iterator into the
        // stored sign-in.
        auto &qrs = m_state->qrLogins();
        auto it = qrs.find(str(b, "nonce"));
        if (it == qrs.end()) {
            connection->sendResponse(SimResponse::error(404, "qr_not_found"));
            return;
        }
        // Set whatever the state was before. The poll route looks at the state before the expiry
        // time, so the waiting device gets 401 qr_rejected.
        it->state = SimQrLogin::State::Rejected;
        reply({{"ok", true}});
    } else if (path == u"/telegram/complete" && method == "POST") {
        // The token stands in for the account id, so the caller never names the account. A token
        // that leads to no account ends in the 404 below.
        const QString accountId = m_state->telegramTokens().take(str(b, "token"));
        SimAccount *account = m_state->account(accountId);
        if (!account) {
            connection->sendResponse(SimResponse::error(404, "link_not_found"));
            return;
        }
        account->telegramUsername = str(b, "username");
        account->telegramFirstName = str(b, "first_name");
        reply({{"ok", true}});
    } else if (path == u"/sessions/expire-access" && method == "POST") {
        // Works on every session listed for the account; with no sessions the loop does nothing
        // and the answer is still ok.
        for (SimSession *session : m_state->sessionsOf(str(b, "account_id")))
            m_state->expireAccessToken(session->accessToken);
        reply({{"ok", true}});
    } else {
        // A known path with the wrong method also lands here, so GET on /config/change gives 404,
        // not 405.
        connection->sendResponse(SimResponse::error(404, "not_found", "no such control route"));
    }
}
