// Account record, configuration, event stream, locations and policy.
#include "sim_api.h"

#include "sim_api_helpers.h"

using nlohmann::ordered_json;
using namespace SimApiHelpers;

namespace {

// An entry is compared as whole text after trimming, quotes included, so it matches only when it
// is spelled exactly as etagFor returned the tag. The list "a", "b" matches the tag "b" on its
// second entry.
bool etagListMatches(const QByteArray &ifNoneMatch, const QString &etag)
{
    if (ifNoneMatch.trimmed() == "*")
        return true;
    for (const QByteArray &part : ifNoneMatch.split(',')) {
        // Only strong comparison: a weak tag never matches a strong one.
        if (QString::fromUtf8(part.trimmed()) == etag)
            return true;
    }
    return false;
}

} // namespace

// The handlers that name ses dereference it, and the account found through it, without a null
// check. They are registered with authenticated set to true and depend on being called with a live
// session whose account exists.
void SimApi::addAccountRoutes()
{
    add("GET", "/v1/me", true, [this](const SimRequest &, auto, SimSession *ses) {
        return SimResponse::json(200, m_state.meJson(*m_state.account(ses->accountId)));
    });

    add("DELETE", "/v1/me", true, [this](const SimRequest &r, auto, SimSession *ses) {
        SimResponse refusal;
        const auto body = objectBody(r, &refusal);
        if (!body)
            return refusal;
        // str returns an empty string for a missing or non-string confirm, so those bodies get the
        // same 400 as a wrong word. The comparison is case-sensitive: "delete" is refused.
        if (str(*body, "confirm") != u"DELETE")
            return SimResponse::error(400, "confirmation_required",
                                      "send confirm \"DELETE\" to delete the account");
        // Nothing reads ses after this call, so the handler does not depend on the session
        // outliving its account.
        m_state.deleteAccount(ses->accountId);
        return SimResponse::empty(204);
    });

    add("GET", "/v1/me/config", true, [this](const SimRequest &r, auto, SimSession *ses) {
        const std::string text =
            m_state.signedConfig(*m_state.account(ses->accountId), selectionOf(r));
        // An empty text is how signedConfig reports failure. It has to be caught here, before an
        // ETag is computed and an empty configuration goes out as a 200.
        if (text.empty())
            return SimResponse::error(500, "config_unavailable",
                                      "the configuration cannot be signed");
        // The bytes are copied with an explicit length, and the tag is computed over exactly the
        // bytes that a 200 answer sends.
        const QByteArray body(text.data(), qsizetype(text.size()));
        const QString etag = etagFor(body);
        SimResponse answer;
        // ETag and Cache-Control are added before the branch so that the 304 and the 200 both
        // carry them. With no-cache a client may store the body but must revalidate it before each
        // reuse.
        answer.addHeader("ETag", etag.toUtf8());
        answer.addHeader("Cache-Control", "no-cache");
        const QByteArray ifNoneMatch = r.header("If-None-Match");
        if (!ifNoneMatch.isEmpty() && etagListMatches(ifNoneMatch, etag)) {
            // The 304 leaves without a body or Content-Type, and the client keeps using the copy
            // it already has.
            answer.status = 304;
            return answer;
        }
        answer.status = 200;
        answer.addHeader("Content-Type", "application/json");
        answer.body = body;
        return answer;
    });

    add("GET", "/v1/me/config/stream", true, [](const SimRequest &, auto, SimSession *ses) {
        // The listener turns this into an open event stream for the session.
        SimResponse answer;
        answer.stream = true;
        answer.addHeader("Content-Type", "text/event-stream");
        answer.addHeader("Cache-Control", "no-cache");
        // Asks a buffering reverse proxy to pass events on as they are written.
        answer.addHeader("X-Accel-Buffering", "no");
        // The body holds the session id here, not event data.
        answer.body = ses->id.toUtf8();
        return answer;
    });

    add("GET", "/v1/locations", true, [this](const SimRequest &, auto, auto) {
        return SimResponse::json(200, m_state.locationsJson(QStringLiteral("public")));
    });

    add("GET", "/v1/me/locations", true, [this](const SimRequest &, auto, SimSession *ses) {
        SimAccount *account = m_state.account(ses->accountId);
        // Having no access is not an error: the answer is still a 200, with an empty countries
        // array.
        if (!m_state.hasAccess(*account))
            return SimResponse::json(200, ordered_json{{"countries", ordered_json::array()}});
        return SimResponse::json(200, m_state.locationsJson(QStringLiteral("personal")));
    });

    add("GET", "/v1/me/policy", true, [this](const SimRequest &, auto, SimSession *ses) {
        return SimResponse::json(200, m_state.account(ses->accountId)->policy);
    });

    add("PUT", "/v1/me/policy", true, [this](const SimRequest &r, auto, SimSession *ses) {
        SimResponse refusal;
        const auto body = objectBody(r, &refusal);
        if (!body)
            return refusal;
        const auto has = [&](const char *key) {
            return body->contains(key);
        };
        // Each key is tested with has before it is indexed, because operator[] on a const JSON
        // object must not be given a missing key. routing_mode may be left out, but must be a
        // string when it is sent.
        if (!has("override_profile") || !(*body)["override_profile"].is_string() ||
            !has("disabled") || !(*body)["disabled"].is_boolean() || !has("overlay") ||
            !(*body)["overlay"].is_array() ||
            (has("routing_mode") && !(*body)["routing_mode"].is_string()))
            return SimResponse::error(400, "invalid_input",
                                      "override_profile, disabled and overlay are required");
        // Every rule is checked before the account is changed, so one bad entry rejects the whole
        // request. Only the type is checked, not the fields inside a rule.
        for (const auto &rule : (*body)["overlay"]) {
            if (!rule.is_object())
                return SimResponse::error(400, "invalid_input", "overlay rules must be objects");
        }
        SimAccount *account = m_state.account(ses->accountId);
        ordered_json policy{{"override_profile", (*body)["override_profile"]},
                            {"disabled", (*body)["disabled"]},
                            {"overlay", (*body)["overlay"]}};
        // Leaving out routing_mode keeps the stored value, or an empty string when none is stored.
        // The other three fields are always replaced.
        policy["routing_mode"] = has("routing_mode")
                                     ? (*body)["routing_mode"]
                                     : account->policy.value("routing_mode", ordered_json(""));
        // Sending the same policy again does not touch the configuration. ordered_json compares
        // keys in order, so an overlay rule with its keys rearranged counts as a change.
        if (policy != account->policy) {
            account->policy = policy;
            m_state.touchConfig(*account);
        }
        return SimResponse::empty(204);
    });
}
