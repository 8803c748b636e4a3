/*
 * Answers the simulated API from a table of routes. The constructor fills the table; handle() then
 * finds the route with match(), checks the bearer token where the route asks for it, and calls the
 * route's handler with the decoded path parameters and the session. Handlers keep no data of their
 * own: accounts, sessions and one-time tokens live in the SimState that is held by reference and
 * must outlive this object. A sign-in handler checks its proof first and then opens a session,
 * whose JSON form is the answer.
 */
#include "sim_api.h"

#include "sim_api_helpers.h"

#include <QCryptographicHash>

using nlohmann::ordered_json;
using namespace SimApiHelpers;

SimApi::SimApi(SimState &state)
    : m_state(state)
{
    addRoutes();
}

// The order of calls matters, because match() takes the first entry that fits. The pattern is
// stored as text and split again on each lookup.
void SimApi::add(
    const char *method, const char *pattern, bool authenticated,
    std::function<SimResponse(const SimRequest &, const QStringList &, SimSession *)> handler)
{
    m_routes.push_back(
        {QByteArray(method), QString::fromLatin1(pattern), authenticated, std::move(handler)});
}

void SimApi::addRoutes()
{
    addAuthRoutes();
    addAccountRoutes();
    addManagementRoutes();
    addSupportRoutes();
}

// Compares path and pattern segment by segment. pathKnown becomes true once a pattern fits, even
// if its method differs, which lets handle() tell 405 from 404. The returned pointer refers into
// m_routes and would not survive a later add().
const SimApi::Route *SimApi::match(const QByteArray &method, const QString &path,
                                   QStringList *params, bool *pathKnown) const
{
    const QStringList segments = path.split(QLatin1Char('/'));
    *pathKnown = false;
    for (const Route &route : m_routes) {
        const QStringList pattern = route.pattern.split(QLatin1Char('/'));
        // "/v1/auth/login" gives four segments, the first one empty. A trailing slash adds a
        // fifth, so that form does not match.
        if (pattern.size() != segments.size())
            continue;
        QStringList found;
        bool ok = true;
        for (qsizetype i = 0; i < pattern.size() && ok; ++i) {
            // A segment in braces accepts any text except an empty one. The name inside the braces
            // is not used; parameters are passed on by position.
            if (pattern[i].startsWith(QLatin1Char('{'))) {
                if (segments[i].isEmpty())
                    ok = false;
                else
                    found << QUrl::fromPercentEncoding(segments[i].toUtf8());
            } else {
                ok = pattern[i] == segments[i];
            }
        }
        if (!ok)
            continue;
        *pathKnown = true;
        // The search goes on, because the same path may be listed again with another method.
        if (route.method != method)
            continue;
        // Written only on a full match, so a failed lookup leaves the caller's list as it was.
        if (params)
            *params = found;
        return &route;
    }
    return nullptr;
}

// Gives the pattern instead of the concrete path, or an empty string if path and method do not fit
// together.
QString SimApi::routeFor(const QByteArray &method, const QString &path) const
{
    bool known = false;
    const Route *route = match(method, path, nullptr, &known);
    return route ? route->pattern : QString();
}

// Returns the session, or null with the refusal filled in. Success also means that the account
// exists, so authenticated handlers use both without another check.
SimSession *SimApi::authenticate(const SimRequest &request, SimResponse *refusal)
{
    const QByteArray header = request.header("Authorization");
    if (!header.startsWith("Bearer ")) {
        *refusal = SimResponse::error(401, "unauthorized", "missing bearer token");
        return nullptr;
    }
    // The 7 is the length of "Bearer " including its space.
    SimSession *session = m_state.sessionByAccess(QString::fromUtf8(header.mid(7).trimmed()));
    if (!session || !m_state.account(session->accountId)) {
        *refusal = SimResponse::error(401, "unauthorized", "the access token is not valid");
        return nullptr;
    }
    // Each authenticated request counts as use, for the session and for the device it belongs to,
    // even if the handler refuses it later.
    session->lastUsedAt = m_state.now();
    SimAccount *account = m_state.account(session->accountId);
    for (auto &d : account->devices) {
        if (d.id == session->deviceId)
            d.lastSeen = m_state.now();
    }
    return session;
}

SimResponse SimApi::handle(const SimRequest &request)
{
    QStringList params;
    bool known = false;
    const Route *route = match(request.method, request.path, &params, &known);
    if (!route) {
        return known ? SimResponse::error(405, "method_not_allowed")
                     : SimResponse::error(404, "not_found", "no such endpoint");
    }
    // Stays null on open routes, so their handlers must not touch the session argument.
    SimSession *session = nullptr;
    if (route->authenticated) {
        SimResponse refusal;
        session = authenticate(request, &refusal);
        if (!session)
            return refusal;
    }
    return route->handler(request, params, session);
}

// The same bytes give the same tag, so the body has to be serialized in a stable way. The 64 hex
// digits of the hash are cut to 32, and the quotes that HTTP requires around a tag make 34
// characters.
QString SimApi::etagFor(const QByteArray &body)
{
    return QLatin1Char('"') +
           QString::fromLatin1(
               QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex().left(32)) +
           QLatin1Char('"');
}

// Copies the query values as they are; whether such a place or server exists is not checked here.
SimState::Selection SimApi::selectionOf(const SimRequest &request)
{
    SimState::Selection sel;
    sel.country = request.queryItem(QStringLiteral("country"));
    sel.city = request.queryItem(QStringLiteral("city"));
    sel.serverId = request.queryItem(QStringLiteral("server_id"));
    sel.entryCountry = request.queryItem(QStringLiteral("entry_country"));
    sel.entryCity = request.queryItem(QStringLiteral("entry_city"));
    sel.entryServerId = request.queryItem(QStringLiteral("entry_server_id"));
    return sel;
}

// The given status is used only on success. A refusal from openSession brings its own status and
// code, and callers look at the answer's status to see which it was.
SimResponse SimApi::signIn(SimAccount &account, const nlohmann::ordered_json &body,
                           const SimRequest &request, int status)
{
    SimSession *session = nullptr;
    if (const auto refusal =
            m_state.openSession(account, body, request.peerAddress,
                                QString::fromUtf8(request.header("User-Agent")), &session))
        return SimResponse::error(refusal->status, refusal->code, refusal->message);
    return SimResponse::json(status, m_state.sessionJson(*session));
}

// The third argument of add() is false where the caller cannot have a valid access token yet or
// any more. Handlers that capture this depend on the SimApi object staying where it is.
void SimApi::addAuthRoutes()
{
    add("POST", "/v1/auth/refresh", false, [this](const SimRequest &r, auto, auto) {
        SimResponse refusal;
        const auto body = objectBody(r, &refusal);
        if (!body)
            return refusal;
        // The refresh token in the body is the only credential, so this works after the access
        // token has expired.
        SimSession *session = m_state.sessionByRefresh(str(*body, "refresh_token"));
        if (!session)
            return SimResponse::error(401, "refresh_rejected", "the refresh token is not valid");
        // The answer is built from the session that rotate() returns, not from the one looked up
        // before.
        return SimResponse::json(200, m_state.sessionJson(*m_state.rotate(*session)));
    });

    add("POST", "/v1/auth/challenge", false, [this](const SimRequest &, auto, auto) {
        // The signup routes hand their body to checkSignupProof, which can also let a signup
        // through without setting proven.
        return SimResponse::json(200,
                                 ordered_json{{"nonce", s(m_state.issueChallenge())},
                                              {"expires_in", m_state.settings().challengeTtlSec}});
    });

    add("POST", "/v1/auth/passphrase/signup", false, [this](const SimRequest &r, auto, auto) {
        SimResponse refusal;
        const auto body = objectBody(r, &refusal);
        if (!body)
            return refusal;
        bool proven = false;
        // There are three outcomes: a refusal, no refusal with proven set, and no refusal without
        // it. The check comes before createAccount, so a refused proof leaves no account behind.
        if (const auto proof = m_state.checkSignupProof(*body, &proven))
            return SimResponse::error(proof->status, proof->code, proof->message);
        SimAccount &account = m_state.createAccount();
        const QString passphrase = m_state.assignPassphrase(account);
        // This answer stands unless the device was proven; the account is created either way, just
        // without a trial.
        ordered_json trial{{"granted", false}, {"reason", "unverified_device"}};
        if (proven) {
            // Asked only for a proven device, so an unproven device_id cannot use up a trial. A
            // false result means that the trial for this device is already gone.
            if (m_state.takeTrialFor(str(*body, "device_id"))) {
                account.trialEndsAt = m_state.now().addDays(m_state.settings().trialDays);
                trial = ordered_json{{"granted", true}, {"reason", "new_device"}};
            } else {
                trial = ordered_json{{"granted", false}, {"reason", "device_reused"}};
            }
        }
        // An unknown code is ignored and does not fail the signup.
        if (SimAccount *referrer = m_state.accountByReferralCode(str(*body, "referral_code")))
            account.referredBy = referrer->id;
        SimSession *session = nullptr;
        if (const auto refused = m_state.openSession(
                account, *body, r.peerAddress, QString::fromUtf8(r.header("User-Agent")), &session))
            return SimResponse::error(refused->status, refused->code, refused->message);
        ordered_json answer = m_state.sessionJson(*session);
        answer["account_number"] = s(account.accountNumber);
        // Taken from the return value of assignPassphrase, and added to the usual session answer
        // together with the account number.
        answer["passphrase"] = s(passphrase);
        answer["trial"] = trial;
        return SimResponse::json(201, answer);
    });

    add("POST", "/v1/auth/passphrase/login", false, [this](const SimRequest &r, auto, auto) {
        SimResponse refusal;
        const auto body = objectBody(r, &refusal);
        if (!body)
            return refusal;
        SimAccount *account = m_state.accountByNumber(str(*body, "account_number"));
        // An unknown number and a wrong passphrase get the same answer, so a caller cannot find
        // out which numbers exist.
        if (!account || !m_state.checkPassphrase(*account, str(*body, "passphrase")))
            return SimResponse::error(401, "invalid_credentials",
                                      "account number or passphrase is wrong");
        return signIn(*account, *body, r);
    });

    add("POST", "/v1/auth/register", false, [this](const SimRequest &r, auto, auto) {
        SimResponse refusal;
        const auto body = objectBody(r, &refusal);
        if (!body)
            return refusal;
        // Trimmed before both the format check and the lookup, so spaces around an address do not
        // make it a different one.
        const QString email = str(*body, "email").trimmed();
        const QString password = str(*body, "password");
        if (!plausibleEmail(email))
            return SimResponse::error(400, "invalid_input", "the e-mail address is not valid");
        // Seven characters are refused and eight pass. All input checks come before createAccount,
        // so a refused request creates nothing.
        if (password.size() < 8)
            return SimResponse::error(400, "weak_password",
                                      "the password must have at least 8 characters");
        if (m_state.accountByEmail(email))
            return SimResponse::error(409, "email_taken", "an account with this e-mail exists");
        bool proven = false;
        if (const auto proof = m_state.checkSignupProof(*body, &proven))
            return SimResponse::error(proof->status, proof->code, proof->message);
        SimAccount &account = m_state.createAccount();
        account.email = email;
        m_state.setPassword(account, password);
        // The order of the two conditions matters: takeTrialFor is called only when the proof
        // held.
        if (proven && m_state.takeTrialFor(str(*body, "device_id")))
            account.trialEndsAt = m_state.now().addDays(m_state.settings().trialDays);
        if (SimAccount *referrer = m_state.accountByReferralCode(str(*body, "referral_code")))
            account.referredBy = referrer->id;
        m_state.recordMail(email, QStringLiteral("verification"), SimState::randomToken(12));
        // Copied because deleteAccount below destroys the account; its own id must not be passed
        // in by reference at that point.
        const QString id = account.id;
        SimResponse answer = signIn(account, *body, r, 201);
        // A refused session takes the new account with it, so the same e-mail does not fail with
        // email_taken on the next try.
        if (answer.status >= 400)
            m_state.deleteAccount(id);
        return answer;
    });

    // Always refuses, without reading the body, so clients can exercise the case of a missing
    // provider.
    add("POST", "/v1/auth/oauth/google", false, [](const SimRequest &, auto, auto) {
        return SimResponse::error(503, "google_signin_unavailable",
                                  "Google sign-in is not offered here");
    });

    add("POST", "/v1/auth/login", false, [this](const SimRequest &r, auto, auto) {
        SimResponse refusal;
        const auto body = objectBody(r, &refusal);
        if (!body)
            return refusal;
        SimAccount *account = m_state.accountByEmail(str(*body, "email"));
        // One answer for both an unknown e-mail and a wrong password, for the same reason as in
        // the passphrase login.
        if (!account || !m_state.checkPassword(*account, str(*body, "password")))
            return SimResponse::error(401, "invalid_credentials", "e-mail or password is wrong");
        return signIn(*account, *body, r);
    });

    add("POST", "/v1/auth/login-code/request", false, [this](const SimRequest &r, auto, auto) {
        SimResponse refusal;
        const auto body = objectBody(r, &refusal);
        if (!body)
            return refusal;
        const QString email = str(*body, "email").trimmed();
        if (!plausibleEmail(email))
            return SimResponse::error(400, "invalid_input", "the e-mail address is not valid");
        // The route does not look up the account itself; limits and refusals are left to
        // requestLoginCode.
        if (const auto refused = m_state.requestLoginCode(email))
            return SimResponse::error(refused->status, refused->code, refused->message);
        return SimResponse::json(202, ordered_json{{"sent", true}});
    });

    add("POST", "/v1/auth/login-code/verify", false, [this](const SimRequest &r, auto, auto) {
        SimResponse refusal;
        const auto body = objectBody(r, &refusal);
        if (!body)
            return refusal;
        const QString email = str(*body, "email");
        // The code is tested before the account is looked up, so without a valid code the caller
        // learns nothing about the account.
        if (const auto refused = m_state.verifyLoginCode(email, str(*body, "code")))
            return SimResponse::error(refused->status, refused->code, refused->message);
        SimAccount *account = m_state.accountByEmail(email);
        if (!account)
            return SimResponse::error(401, "invalid_code", "the code is not valid");
        // A correct code shows that the caller can read the mailbox. The mark stays even if the
        // sign-in below is refused.
        account->emailVerified = true;
        return signIn(*account, *body, r);
    });

    add("POST", "/v1/auth/web-handoff/exchange", false, [this](const SimRequest &r, auto, auto) {
        SimResponse refusal;
        const auto body = objectBody(r, &refusal);
        if (!body)
            return refusal;
        // A reference, so that setting used below changes the stored hand-off and not a copy.
        auto &handoffs = m_state.handoffs();
        auto it = handoffs.find(str(*body, "token"));
        if (it == handoffs.end())
            return SimResponse::error(404, "handoff_not_found", "unknown hand-off token");
        // The expiry moment itself already counts as expired.
        if (it->used || it->expiresAt <= m_state.now())
            return SimResponse::error(410, "handoff_expired", "the hand-off token is used up");
        SimAccount *account = m_state.account(it->accountId);
        if (!account)
            return SimResponse::error(410, "handoff_expired", "the account is gone");
        SimResponse answer = signIn(*account, *body, r);
        // Marked only after a successful sign-in, so a refusal by openSession leaves the token
        // usable for another try until it expires.
        if (answer.status < 400)
            it->used = true;
        return answer;
    });

    add("POST", "/v1/auth/web-handoff", true, [this](const SimRequest &r, auto, SimSession *ses) {
        SimResponse refusal;
        const auto body = objectBody(r, &refusal, true);
        if (!body)
            return refusal;
        // May be empty. A backslash is refused as well, since browsers treat it like a slash and
        // could read slash plus backslash as the start of a host name.
        const QString returnTo = str(*body, "return_to");
        // Only site-relative paths: an absolute or scheme-relative target would be an open
        // redirect.
        if (!returnTo.isEmpty() &&
            (!returnTo.startsWith(QLatin1Char('/')) || returnTo.startsWith(QStringLiteral("//")) ||
             returnTo.contains(QLatin1Char('\\'))))
            return SimResponse::error(400, "invalid_return_to", "return_to must be a site path");
        SimHandoff h;
        h.nonce = SimState::randomToken(24);
        h.accountId = ses->accountId;
        h.returnTo = returnTo;
        h.expiresAt = m_state.now().addSecs(m_state.settings().handoffTtlSec);
        // Stored under the nonce, which is the value the exchange route expects in its "token"
        // field.
        m_state.handoffs().insert(h.nonce, h);
        const QString url =
            m_state.settings().linkBase + QStringLiteral("/web/handoff?nonce=") + h.nonce;
        return SimResponse::json(200,
                                 ordered_json{{"handoff_url", s(url)},
                                              {"nonce", s(h.nonce)},
                                              {"ttl_seconds", m_state.settings().handoffTtlSec}});
    });

    add("POST", "/v1/auth/qr/start", false, [this](const SimRequest &r, auto, auto) {
        if (!m_state.settings().qrSupported)
            return SimResponse::error(404, "qr_not_supported");
        SimResponse refusal;
        const auto body = objectBody(r, &refusal);
        if (!body)
            return refusal;
        // Starts are limited per device; without a device_id the peer address takes its place.
        const QString key =
            str(*body, "device_id").isEmpty() ? r.peerAddress : str(*body, "device_id");
        if (!m_state.allowQrStart(key))
            return SimResponse::error(429, "qr_start_rate_limited");
        SimQrLogin qr;
        qr.nonce = SimState::randomToken(24);
        // The whole body is kept because the approval arrives from another device. The session
        // opened then must describe the device that started here.
        qr.identity = ordered_json(*body);
        qr.deviceLabel = str(*body, "device_label");
        qr.expiresAt = m_state.now().addSecs(m_state.settings().qrTtlSec);
        m_state.qrLogins().insert(qr.nonce, qr);
        return SimResponse::json(200, ordered_json{{"nonce", s(qr.nonce)},
                                                   {"expires_at", qr.expiresAt.toSecsSinceEpoch()},
                                                   {"ttl_seconds", m_state.settings().qrTtlSec}});
    });

    add("GET", "/v1/auth/qr/poll", false, [this](const SimRequest &r, auto, auto) {
        auto &qrs = m_state.qrLogins();
        auto it = qrs.find(r.queryItem(QStringLiteral("nonce")));
        if (it == qrs.end())
            return SimResponse::error(404, "qr_not_found", "unknown QR sign-in");
        // The state is looked at before the expiry time, so a sign-in approved in time can still
        // be collected afterwards. Only a pending one runs into the expiry check below the switch.
        switch (it->state) {
        case SimQrLogin::State::Rejected:
            return SimResponse::error(401, "qr_rejected", "the sign-in was rejected");
        case SimQrLogin::State::Consumed:
            return SimResponse::error(410, "qr_expired", "the QR sign-in was already used");
        case SimQrLogin::State::Approved: {
            // Changed before the session is handed out, so a second poll gets 410 and the tokens
            // go out once.
            it->state = SimQrLogin::State::Consumed;
            SimSession *session = m_state.session(it->sessionId);
            if (!session)
                return SimResponse::error(410, "qr_expired", "the session is gone");
            return SimResponse::json(200, m_state.sessionJson(*session));
        }
        case SimQrLogin::State::Pending:
            break;
        }
        if (it->expiresAt <= m_state.now())
            return SimResponse::error(410, "qr_expired", "the QR sign-in expired");
        // 202 tells the waiting device to ask again.
        return SimResponse::json(202, ordered_json{{"status", "pending"}});
    });

    add("POST", "/v1/auth/qr/approve", true, [this](const SimRequest &r, auto, SimSession *ses) {
        SimResponse refusal;
        const auto body = objectBody(r, &refusal);
        if (!body)
            return refusal;
        // The prefix keeps approvals, counted per account, apart from the start keys that go
        // through the same limiter.
        if (!m_state.allowQrStart(QStringLiteral("approve:") + ses->accountId))
            return SimResponse::error(429, "qr_approve_rate_limited");
        auto &qrs = m_state.qrLogins();
        auto it = qrs.find(str(*body, "nonce"));
        // Unknown and expired nonces get the same answer; a nonce that exists but is no longer
        // pending gets 409 below.
        if (it == qrs.end() || it->expiresAt <= m_state.now())
            return SimResponse::error(410, "qr_nonce_expired");
        if (it->state != SimQrLogin::State::Pending)
            return SimResponse::error(409, "qr_nonce_used");
        SimAccount *account = m_state.account(ses->accountId);
        nlohmann::ordered_json identity = it->identity;
        SimSession *created = nullptr;
        // Opens the session with the identity saved at the start. The user agent is left empty,
        // because the header of this request describes the approving device.
        if (const auto refused =
                m_state.openSession(*account, identity, r.peerAddress, QString(), &created))
            return SimResponse::error(refused->status, refused->code, refused->message);
        // Set only after the session exists, so a refusal leaves the sign-in pending. The poll
        // route needs sessionId to find the session.
        it->state = SimQrLogin::State::Approved;
        it->sessionId = created->id;
        return SimResponse::empty(204);
    });

    add("POST", "/v1/auth/logout", false, [this](const SimRequest &r, auto, auto) {
        SimResponse refusal;
        const auto body = objectBody(r, &refusal);
        if (!body)
            return refusal;
        // An unknown refresh token is not an error, so logging out twice gives 204 both times.
        if (SimSession *session = m_state.sessionByRefresh(str(*body, "refresh_token")))
            m_state.revokeSession(session->id);
        return SimResponse::empty(204);
    });

    add("POST", "/v1/auth/resend-verification", false, [this](const SimRequest &r, auto, auto) {
        SimResponse refusal;
        const auto body = objectBody(r, &refusal);
        if (!body)
            return refusal;
        const QString email = str(*body, "email");
        // Mail is recorded only for an existing, unverified account, but the answer is the same in
        // every case and does not reveal whether the address is registered.
        if (SimAccount *account = m_state.accountByEmail(email); account && !account->emailVerified)
            m_state.recordMail(email, QStringLiteral("verification"), SimState::randomToken(12));
        return SimResponse::json(202, ordered_json{{"sent", true}});
    });
}
