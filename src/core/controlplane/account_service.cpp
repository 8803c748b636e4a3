/*
 * Implements the client side of the control plane's HTTP API. Nearly every method follows one
 * path: build a JSON body, let prepare() make a Call from it, send that once, translate the
 * statuses that have a meaning of their own, and pass the rest to okBody() or okObject(), which
 * raise ApiException outside 2xx. The specific statuses must be tested before those helpers, or
 * their own error codes are lost. Requests share one HTTP client, which fails over between
 * addresses when usable fronts were given. Large answers are parsed on a worker, and the event
 * stream is handed out unsent.
 */
#include "controlplane/account_service.h"

#include "controlplane/api_exception.h"
#include "controlplane/failover_http_client.h"
#include "controlplane/records/api_fields.h"
#include "net/network_http_client.h"
#include "net/user_agent_client.h"
#include "util/async.h"
#include "util/record_format_error.h"

#include <algorithm>
#include <stdexcept>

using ApiFields::Json;

// One prepared request together with what its answer needs later. send() moves the request out, so
// a Call can be sent once only; a second send would go out with a moved-from request.
struct AccountService::Call
{
    std::shared_ptr<HttpClient> client;
    HttpRequest request;
    // Lets the code after a suspension read the time through its own Call instead of through the
    // service.
    const Clock *clock = nullptr;

    // The failover client sends a POST to another base only when it never reached the first:
    // every POST of this API changes the server's state (a refresh rotates the tokens, a
    // sign-in opens a session), so a copy of a delivered one would do it twice.
    QCoro::Task<HttpResponse> send() { return sendThrough(client, std::move(request)); }

    // Keeps the client alive for as long as the request runs.
    static QCoro::Task<HttpResponse> sendThrough(std::shared_ptr<HttpClient> client,
                                                 HttpRequest request)
    {
        // Both arguments are taken by value and so live in this coroutine's frame, which makes the
        // running request independent of the Call that started it.
        co_return co_await client->send(std::move(request));
    }
};

namespace {

// The whole body of a 2xx answer; any other status raises ApiException with the body.
QCoro::Task<QByteArray> okBody(HttpResponse &response)
{
    // Read before the status is judged, because the text of a refusal becomes part of the
    // exception message.
    const QByteArray body = co_await response.readAll();
    AccountService::_ensureOk(response.status(), body);
    co_return body;
}

// The status is checked before the body is parsed, so an error page that is not JSON surfaces as
// ApiException with its status and not as a format error.
QCoro::Task<Json> okObject(HttpResponse &response, const char *record)
{
    const QByteArray body = co_await okBody(response);
    co_return ApiFields::parseObject(body, record);
}

// Large records (a configuration of thousands of nodes, a policy of thousands of rules) take a
// while to parse: not on the caller's thread.
QCoro::Task<Json> parseOnWorker(QByteArray body, const char *record)
{
    // Carries the outcome across the thread boundary as plain data: either the object, or no
    // object and the text of the format error.
    struct Parsed
    {
        std::optional<Json> object;
        QString error;
    };
    // The body is moved into the lambda, so the worker owns its bytes. The record name travels as
    // a bare pointer and must outlive the parse; the callers here pass string literals.
    auto parsing = onWorker([body = std::move(body), record]() -> Parsed {
        try {
            return {ApiFields::parseObject(body, record), {}};
        } catch (const RecordFormatError &e) {
            // A format error is reduced to its text here and raised again as the same type once
            // the caller has resumed, so awaiting this looks the same as parsing in place.
            return {std::nullopt, QString::fromUtf8(e.what())};
        }
    });
    Parsed parsed = co_await std::move(parsing);
    if (!parsed.object)
        throw RecordFormatError(parsed.error);
    co_return std::move(*parsed.object);
}

// JSON strings are held as UTF-8 std::string, so each QString passes through here on its way into
// a request body.
std::string utf8(const QString &text)
{
    return ApiFields::toJsonText(text);
}

// Puts the identity's members at the top level of the body, beside the other fields. A member of
// the same name is overwritten, and since the callers merge last, the identity's value wins.
void mergeIdentity(Json &body, const DeviceIdentity &identity)
{
    // Kept in a local because items() only refers to the object it walks; called on a temporary,
    // it would leave the loop reading a destroyed one.
    const Json members = identity.toJson();
    for (const auto &[key, value] : members.items())
        body[key] = value;
}

} // namespace

// The label sent with sign-ins, chosen when the program is built: every target other than Windows
// reports "Linux".
QString AccountService::deviceLabel()
{
#ifdef Q_OS_WIN
    return QStringLiteral("Windows");
#else
    return QStringLiteral("Linux");
#endif
}

// Supplies the platform network client, wrapped in UserAgentClient, and leaves the rest to the
// constructor below, which accepts any client.
AccountService::AccountService(QString baseUrl, QStringList fronts, const Clock &clock)
    : AccountService(std::move(baseUrl), std::move(fronts),
                     std::make_shared<UserAgentClient>(std::make_shared<NetworkHttpClient>()),
                     clock)
{
}

// _buildClient() reads the member m_baseUrl because the parameter has been moved from by then.
// Members are initialised in the order of their declaration, so m_baseUrl has to stay declared
// before _client.
AccountService::AccountService(QString baseUrl, QStringList fronts,
                               std::shared_ptr<HttpClient> inner, const Clock &clock)
    : m_baseUrl(std::move(baseUrl))
    , m_clock(clock)
    , _client(_buildClient(std::move(inner), m_baseUrl, fronts))
{
}

std::shared_ptr<HttpClient> AccountService::_buildClient(std::shared_ptr<HttpClient> inner,
                                                         const QString &baseUrl,
                                                         const QStringList &fronts)
{
    // Blank entries are dropped first, so a list such as {"", "  "} counts as no fronts and the
    // inner client is used directly, without the failover layer.
    QStringList usable;
    for (const QString &front : fronts) {
        if (!front.trimmed().isEmpty())
            usable.append(front);
    }
    if (usable.isEmpty())
        return inner;
    return std::make_shared<FailoverHttpClient>(usable, std::move(inner), baseUrl);
}

QUrl AccountService::endpoint(const QString &path) const
{
    // Arguments inside `path` are encoded already; parsing keeps their escapes.
    const QUrl url(m_baseUrl + path, QUrl::TolerantMode);
    // QUrl accepts relative addresses as valid, so the scheme and host are tested as well:
    // "example/v1/me" parses, but has neither. The exception leaves prepare() before anything is
    // sent.
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        throw std::invalid_argument("control plane: not a valid server URL");
    return url;
}

// Builds the request without sending it. Called inside a coroutine, an exception for a bad address
// is stored in that coroutine's task and reaches whoever awaits it.
AccountService::Call AccountService::prepare(QByteArray method, const QString &path,
                                             HttpHeaders headers, std::optional<Json> body) const
{
    Call call;
    call.client = _client;
    call.clock = &m_clock;
    call.request.method = std::move(method);
    call.request.url = endpoint(path);
    call.request.headers = std::move(headers);
    // No body and an empty object are different requests: std::nullopt sends no bytes, while
    // Json::object() sends "{}", as challenge() does.
    if (body) {
        // The replace handler writes the Unicode replacement character for bytes that are not
        // valid UTF-8; the default handler would throw from dump() instead.
        const std::string text = body->dump(-1, ' ', false, Json::error_handler_t::replace);
        call.request.body = QByteArray::fromStdString(text);
        // The charset is added only when the caller's headers already declare a content type, as
        // plainHeaders() and _authHeaders() do; a request without the header stays without it.
        if (call.request.hasHeader("Content-Type"))
            call.request.setHeader("Content-Type", "application/json; charset=utf-8");
    }
    return call;
}

HttpHeaders AccountService::_authHeaders(const QString &accessToken)
{
    return {{"Content-Type", "application/json"},
            {"Authorization", "Bearer " + accessToken.toUtf8()}};
}

namespace {
HttpHeaders plainHeaders()
{
    return {{"Content-Type", "application/json"}};
}
} // namespace

// Lets exactly 200 to 299 through. A 500 with the body "busy" raises "HTTP 500: busy" with status
// 500. A 304 raises too, which is why getConfig() tests for it first.
void AccountService::_ensureOk(int status, const QByteArray &body)
{
    if (status >= 200 && status <= 299)
        return;
    throw ApiException(QStringLiteral("HTTP ") + QString::number(status) + QStringLiteral(": ") +
                           QString::fromUtf8(body),
                       status);
}

// Looks for a textual "code" member in an error body. Whatever prevents that, from malformed JSON
// to a numeric code, gives an empty string, so callers need a fallback of their own and no second
// error hides the first.
QString AccountService::_errorCode(const QByteArray &body)
{
    // With exceptions turned off, malformed input gives a discarded value, which is not an object
    // and so leaves at the next test.
    const Json value = Json::parse(body.cbegin(), body.cend(), nullptr, false);
    if (!value.is_object())
        return QString();
    const auto code = value.find("code");
    if (code == value.end() || !code->is_string())
        return QString();
    return ApiFields::fromJsonText(*code);
}

// Builds the exception for a refused sign-up and leaves the throwing to the caller. A code
// starting with "signup_proof_" or "captcha_" is passed on as it came; every other body, an
// unreadable one included, is reported as "device_limit_reached".
AuthException AccountService::_forbidden(int status, const QByteArray &body)
{
    const QString code = _errorCode(body);
    if (code.startsWith(u"signup_proof_") || code.startsWith(u"captcha_"))
        return AuthException(code, status);
    return AuthException(QStringLiteral("device_limit_reached"), status);
}

// The code for a referral conflict: {"code":" abc "} gives "abc", while a missing, blank or
// unreadable code gives "referral_conflict".
QString AccountService::_errorCodeOf(const QByteArray &body)
{
    const QString code = _errorCode(body).trimmed();
    return code.isEmpty() ? QStringLiteral("referral_conflict") : code;
}

// Picks the one subscription to show from the answer's list. A missing list, one of another type
// and an empty one all give no subscription rather than an error.
std::optional<SubscriptionInfo> AccountService::_chooseSubscription(const Json &answer)
{
    if (!answer.is_object())
        return std::nullopt;
    const auto list = answer.find("subscriptions");
    if (list == answer.end() || !list->is_array())
        return std::nullopt;
    QList<SubscriptionInfo> kept = ApiFields::objects<SubscriptionInfo>(
        &*list, "SubscriptionInfo", &SubscriptionInfo::fromJson, true);
    // first() below requires a non-empty list.
    if (kept.isEmpty())
        return std::nullopt;
    // The lowest status rank comes first and, within a rank, the latest start. Of two entries with
    // rank 0 starting in March and May, the May one wins, and an entry with rank 1 loses to both
    // even if it starts in June. The stable sort leaves complete ties in the server's order.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const SubscriptionInfo &a, const SubscriptionInfo &b) {
                         const int ra = SubscriptionInfo::statusRank(a.status);
                         const int rb = SubscriptionInfo::statusRank(b.status);
                         if (ra != rb)
                             return ra < rb;
                         return a.startAt > b.startAt;
                     });
    return kept.first();
}

// Encodes a value for a query string, with a space written as "+". A literal plus has become "%2B"
// before the replacement, so the two stay distinct: "a b+c" gives "a+b%2Bc".
QString AccountService::formEncode(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value))
        .replace(QStringLiteral("%20"), QStringLiteral("+"));
}

QString AccountService::pathSegment(const QString &value)
{
    // "." and ".." would be read as steps up the path, so their dots are escaped too.
    if (value == u"." || value == u"..")
        return QString::fromLatin1(QUrl::toPercentEncoding(value, {}, "."));
    // A slash is escaped here, so "a/b" becomes "a%2Fb" and stays one segment.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// Builds the query part of the configuration address, leading "?" included, so the result can be
// appended to the path directly. Empty fields are left out, and a selection with nothing set gives
// an empty string.
QString AccountService::configQuery(const ConfigSelection &selection)
{
    const std::pair<const char *, QString> parts[] = {
        {"country", selection.country},      {"city", selection.city},
        {"server_id", selection.serverId},   {"entry_country", selection.entryCountry},
        {"entry_city", selection.entryCity}, {"entry_server_id", selection.entryServerId},
    };
    QString query;
    for (const auto &[name, value] : parts) {
        if (value.isEmpty())
            continue;
        // The first pair gets "?" and later ones "&". With country "NL", an empty city and server
        // id "a b" the result is "?country=NL&server_id=a+b".
        query +=
            (query.isEmpty() ? u'?' : u'&') + QString::fromLatin1(name) + u'=' + formEncode(value);
    }
    return query;
}

// ---- Sign-in ----------------------------------------------------------------------------------

QCoro::Task<Session> AccountService::refresh(QString refreshToken)
{
    Json body = Json::object();
    body["refresh_token"] = utf8(refreshToken);
    Call call = prepare("POST", QStringLiteral("/v1/auth/refresh"), plainHeaders(), body);
    HttpResponse response = co_await call.send();
    // A rejected token gets an AuthException of its own, so callers can tell it from a server
    // failure such as 500, which okObject() raises as ApiException.
    if (response.status() == 401)
        throw AuthException(QStringLiteral("refresh_rejected"), 401);
    const Json object = co_await okObject(response, "Session");
    // The time is read after the answer has arrived, not when the request was built, and goes into
    // the session together with the server's fields.
    co_return Session::fromJson(object, call.clock->now());
}

// Asks for a nonce with an empty JSON object as the body. An answer without the nonce gives an
// empty string, so the caller has to check for that.
QCoro::Task<QString> AccountService::challenge()
{
    Call call =
        prepare("POST", QStringLiteral("/v1/auth/challenge"), plainHeaders(), Json::object());
    HttpResponse response = co_await call.send();
    const Json object = co_await okObject(response, "Challenge");
    co_return ApiFields::text(object, "Challenge", "nonce").value_or(QString());
}

QCoro::Task<PassphraseSignupResult>
AccountService::passphraseSignup(DeviceIdentity identity, QString language, QString referralCode)
{
    Json body = Json::object();
    // Sent as a present but empty member; this method takes no passphrase from its caller.
    body["passphrase"] = "";
    body["device_label"] = utf8(deviceLabel());
    body["language"] = utf8(language);
    body["referral_code"] = utf8(referralCode);
    mergeIdentity(body, identity);
    // A repeated sign-up would create a second account.
    Call call = prepare("POST", QStringLiteral("/v1/auth/passphrase/signup"), plainHeaders(), body);
    HttpResponse response = co_await call.send();
    // Handled before okObject(), because _forbidden() needs the body's code to tell a proof or
    // captcha demand from a full device list. The branch ends in a throw, so the body is not read
    // a second time.
    if (response.status() == 403) {
        const QByteArray body = co_await response.readAll();
        throw _forbidden(403, body);
    }
    const Json object = co_await okObject(response, "PassphraseSignupResult");
    co_return PassphraseSignupResult::fromJson(object, call.clock->now());
}

// A sign-in with credentials: wrong ones and a full device list are the two refusals.
QCoro::Task<Session> AccountService::credentialSession(Call call)
{
    // Shared by the passphrase and the email sign-in, which differ only in the prepared Call. Both
    // refusals are decided by the status alone and their bodies stay unread; a 403 here means a
    // full device list whatever its text says.
    HttpResponse response = co_await call.send();
    if (response.status() == 401)
        throw AuthException(QStringLiteral("invalid_credentials"), 401);
    if (response.status() == 403)
        throw AuthException(QStringLiteral("device_limit_reached"), 403);
    const Json object = co_await okObject(response, "Session");
    co_return Session::fromJson(object, call.clock->now());
}

// Signs in with an account number. The passphrase is sent as given, even when it is empty, and the
// statuses are left to credentialSession().
QCoro::Task<Session> AccountService::passphraseLogin(QString accountNumber, DeviceIdentity identity,
                                                     QString language, QString passphrase)
{
    Json body = Json::object();
    body["account_number"] = utf8(accountNumber);
    body["passphrase"] = utf8(passphrase);
    body["device_label"] = utf8(deviceLabel());
    body["language"] = utf8(language);
    mergeIdentity(body, identity);
    co_return co_await credentialSession(
        prepare("POST", QStringLiteral("/v1/auth/passphrase/login"), plainHeaders(), body));
}

// Creates an account with an email address and returns its first session, so no separate login()
// follows. The refusals 409, 400 and 403 become AuthException; other failures come out of
// okObject() as ApiException.
QCoro::Task<Session> AccountService::registerAccount(DeviceIdentity identity, QString email,
                                                     QString language, QString password,
                                                     QString referralCode)
{
    Json body = Json::object();
    body["email"] = utf8(email);
    body["password"] = utf8(password);
    body["device_label"] = utf8(deviceLabel());
    body["language"] = utf8(language);
    body["referral_code"] = utf8(referralCode);
    mergeIdentity(body, identity);
    Call call = prepare("POST", QStringLiteral("/v1/auth/register"), plainHeaders(), body);
    HttpResponse response = co_await call.send();
    switch (response.status()) {
    case 409:
        throw AuthException(QStringLiteral("email_taken"), 409);
    case 400: {
        const QByteArray body = co_await response.readAll();
        // The reason for a 400 is found by searching its text, lowered first so that case does not
        // matter: "Password too short" gives "weak_password", and a text without that word gives
        // "invalid_input".
        const QString text = QString::fromUtf8(body).toLower();
        throw AuthException(text.contains(u"password") ? QStringLiteral("weak_password")
                                                       : QStringLiteral("invalid_input"),
                            400);
    }
    case 403: {
        const QByteArray body = co_await response.readAll();
        throw _forbidden(403, body);
    }
    // Success and unlisted failures both leave the switch here; okObject() below tells them apart.
    default:
        break;
    }
    const Json object = co_await okObject(response, "Session");
    co_return Session::fromJson(object, call.clock->now());
}

// Exchanges a Google ID token for a session. It accepts a referral code as the sign-up methods do,
// and so its 403 goes through _forbidden() as theirs does.
QCoro::Task<Session> AccountService::oauthGoogle(DeviceIdentity identity, QString idToken,
                                                 QString language, QString referralCode)
{
    Json body = Json::object();
    body["id_token"] = utf8(idToken);
    body["device_label"] = utf8(deviceLabel());
    body["language"] = utf8(language);
    body["referral_code"] = utf8(referralCode);
    mergeIdentity(body, identity);
    Call call = prepare("POST", QStringLiteral("/v1/auth/oauth/google"), plainHeaders(), body);
    HttpResponse response = co_await call.send();
    switch (response.status()) {
    case 401:
        throw AuthException(QStringLiteral("invalid_credentials"), 401);
    case 403: {
        const QByteArray body = co_await response.readAll();
        throw _forbidden(403, body);
    }
    // Kept apart from other server errors, so the caller can say that this one way of signing in
    // is unavailable.
    case 503:
        throw AuthException(QStringLiteral("google_signin_unavailable"), 503);
    default:
        break;
    }
    const Json object = co_await okObject(response, "Session");
    co_return Session::fromJson(object, call.clock->now());
}

// Sends the email address and password in the body and shares its status handling with
// passphraseLogin() through credentialSession().
QCoro::Task<Session> AccountService::login(DeviceIdentity identity, QString email, QString language,
                                           QString password)
{
    Json body = Json::object();
    body["email"] = utf8(email);
    body["password"] = utf8(password);
    body["device_label"] = utf8(deviceLabel());
    body["language"] = utf8(language);
    mergeIdentity(body, identity);
    co_return co_await credentialSession(
        prepare("POST", QStringLiteral("/v1/auth/login"), plainHeaders(), body));
}

// The first half of the sign-in by code; loginWithCode() completes it with the same address.
// Nothing is returned, so success only means that the server accepted the request.
QCoro::Task<void> AccountService::requestLoginCode(QString email)
{
    Json body = Json::object();
    body["email"] = utf8(email);
    Call call =
        prepare("POST", QStringLiteral("/v1/auth/login-code/request"), plainHeaders(), body);
    HttpResponse response = co_await call.send();
    if (response.status() == 429)
        throw AuthException(QStringLiteral("rate_limited"), 429);
    // Awaited for its status check alone; the body is dropped.
    co_await okBody(response);
}

// The second half of the sign-in by code. Unlike the other credential sign-ins it sends no
// language, and it tells two kinds of 401 apart, so it does not use credentialSession().
QCoro::Task<Session> AccountService::loginWithCode(QString code, DeviceIdentity identity,
                                                   QString email)
{
    Json body = Json::object();
    body["email"] = utf8(email);
    body["code"] = utf8(code);
    body["device_label"] = utf8(deviceLabel());
    mergeIdentity(body, identity);
    Call call = prepare("POST", QStringLiteral("/v1/auth/login-code/verify"), plainHeaders(), body);
    HttpResponse response = co_await call.send();
    switch (response.status()) {
    case 429:
        throw AuthException(QStringLiteral("rate_limited"), 429);
    case 401: {
        const QByteArray text = co_await response.readAll();
        // The two cases share a status and differ only in the server's wording. The match is exact
        // and case-sensitive, so a change of that phrase on the server would turn "code_exhausted"
        // into "invalid_code".
        throw AuthException(text.contains("request a new one") ? QStringLiteral("code_exhausted")
                                                               : QStringLiteral("invalid_code"),
                            401);
    }
    case 403:
        throw AuthException(QStringLiteral("device_limit_reached"), 403);
    default:
        break;
    }
    const Json object = co_await okObject(response, "Session");
    co_return Session::fromJson(object, call.clock->now());
}

// Turns a handoff token into a session for this device. The token is the only credential, so the
// request carries no Authorization header.
QCoro::Task<Session> AccountService::exchangeHandoff(DeviceIdentity identity, QString token)
{
    Json body = Json::object();
    body["token"] = utf8(token);
    body["device_label"] = utf8(deviceLabel());
    mergeIdentity(body, identity);
    Call call =
        prepare("POST", QStringLiteral("/v1/auth/web-handoff/exchange"), plainHeaders(), body);
    HttpResponse response = co_await call.send();
    switch (response.status()) {
    case 403:
        throw AuthException(QStringLiteral("device_limit_reached"), 403);
    // An unknown token and an expired one get the same code, since neither can be used any more;
    // the exception still carries the actual status.
    case 404:
    case 410:
        throw AuthException(QStringLiteral("handoff_expired"), response.status());
    default:
        break;
    }
    const Json object = co_await okObject(response, "Session");
    co_return Session::fromJson(object, call.clock->now());
}

// The opposite direction of exchangeHandoff(): a signed-in client asks for a handoff. The return
// address travels in the JSON body and therefore needs no URL encoding.
QCoro::Task<WebHandoff> AccountService::createWebHandoff(QString accessToken, QString returnTo)
{
    Json body = Json::object();
    body["return_to"] = utf8(returnTo);
    Call call =
        prepare("POST", QStringLiteral("/v1/auth/web-handoff"), _authHeaders(accessToken), body);
    HttpResponse response = co_await call.send();
    const Json answer = co_await okObject(response, "WebHandoff");
    co_return WebHandoff::fromJson(answer);
}

// Opens a QR sign-in for this device, before any session exists. The record it returns belongs to
// the flow that qrPoll() follows and that a signed-in client confirms with qrApprove(). Its own
// refusals are ApiException, not AuthException.
QCoro::Task<QrLoginStart> AccountService::qrStart(DeviceIdentity identity)
{
    Json body = Json::object();
    body["device_label"] = utf8(deviceLabel());
    mergeIdentity(body, identity);
    Call call = prepare("POST", QStringLiteral("/v1/auth/qr/start"), plainHeaders(), body);
    HttpResponse response = co_await call.send();
    if (response.status() == 429)
        throw ApiException(QStringLiteral("qr_start_rate_limited"), 429);
    if (response.status() == 404)
        throw ApiException(QStringLiteral("qr_not_supported"), 404);
    const Json answer = co_await okObject(response, "QrLoginStart");
    co_return QrLoginStart::fromJson(answer);
}

// Asks once how a QR sign-in stands; repeating the question is up to the caller. The expected
// outcomes are returned as values and not thrown, so a polling loop needs exceptions only for real
// failures.
QCoro::Task<QrLoginPoll> AccountService::qrPoll(QString nonce)
{
    Call call = prepare("GET", QStringLiteral("/v1/auth/qr/poll?nonce=") + formEncode(nonce),
                        plainHeaders(), std::nullopt);
    HttpResponse response = co_await call.send();
    switch (response.status()) {
    // Only an exact 200 carries a session, so only this branch parses the body.
    case 200: {
        const Json object = co_await okObject(response, "Session");
        co_return QrLoginPoll::approved(Session::fromJson(object, call.clock->now()));
    }
    case 401:
        co_return QrLoginPoll::rejected();
    case 410:
        co_return QrLoginPoll::expired();
    default:
        break;
    }
    // Any other 2xx, such as 202 or 204, means that nobody has decided yet.
    if (response.status() >= 200 && response.status() <= 299)
        co_return QrLoginPoll::pending();
    // All 2xx statuses have returned by now, so okBody() raises ApiException here with the
    // server's text; a 500 ends the poll as an error instead of passing for pending.
    co_await okBody(response);
    co_return QrLoginPoll::pending();
}

QCoro::Task<void> AccountService::qrApprove(QString accessToken, QString deviceLabel, QString nonce)
{
    Json body = Json::object();
    body["nonce"] = utf8(nonce);
    // The parameter hides the static deviceLabel() function: the label sent is the caller's, not
    // necessarily the name of this platform.
    body["device_label"] = utf8(deviceLabel);
    // Approving twice would report the first approval as a used nonce.
    Call call =
        prepare("POST", QStringLiteral("/v1/auth/qr/approve"), _authHeaders(accessToken), body);
    HttpResponse response = co_await call.send();
    // The three refusals stay distinct because they call for different reactions: a used nonce and
    // an expired one need a new code, while a rate limit only needs time.
    switch (response.status()) {
    case 409:
        throw ApiException(QStringLiteral("qr_nonce_used"), 409);
    case 410:
        throw ApiException(QStringLiteral("qr_nonce_expired"), 410);
    case 429:
        throw ApiException(QStringLiteral("qr_approve_rate_limited"), 429);
    default:
        break;
    }
    co_await okBody(response);
}

QCoro::Task<void> AccountService::logout(QString refreshToken)
{
    // The block covers prepare() as well, so even an unusable server address is swallowed. The
    // status is not looked at either, and callers cannot learn whether the server ended the
    // session.
    try {
        Json body = Json::object();
        body["refresh_token"] = utf8(refreshToken);
        Call call = prepare("POST", QStringLiteral("/v1/auth/logout"), plainHeaders(), body);
        HttpResponse response = co_await call.send();
        Q_UNUSED(response);
    } catch (...) {
        // Signing out locally never depends on the server hearing about it.
    }
}

// Needs only the address and no token, so it also works without a session. A refusal, a rate limit
// included, arrives as a plain ApiException.
QCoro::Task<void> AccountService::resendVerification(QString email)
{
    Json body = Json::object();
    body["email"] = utf8(email);
    Call call =
        prepare("POST", QStringLiteral("/v1/auth/resend-verification"), plainHeaders(), body);
    HttpResponse response = co_await call.send();
    co_await okBody(response);
}

// ---- Account, configuration, event stream, locations, policy ---------------------------------

QCoro::Task<MeResponse> AccountService::getMe(QString accessToken)
{
    Call call = prepare("GET", QStringLiteral("/v1/me"), _authHeaders(accessToken), std::nullopt);
    HttpResponse response = co_await call.send();
    const Json answer = co_await okObject(response, "MeResponse");
    co_return MeResponse::fromJson(answer);
}

// Deletes the whole account, not only this device or session. It asks nobody: the confirmation has
// to be obtained before the call.
QCoro::Task<void> AccountService::deleteAccount(QString accessToken)
{
    Json body = Json::object();
    // A fixed word that the request carries in its body; it is filled in here and does not come
    // from the user.
    body["confirm"] = "DELETE";
    Call call = prepare("DELETE", QStringLiteral("/v1/me"), _authHeaders(accessToken), body);
    HttpResponse response = co_await call.send();
    co_await okBody(response);
}

// Fetches the configuration, conditionally when the caller has a tag from an earlier answer. The
// result holds the parsed object, the raw body and the new tag, or only the caller's tag when
// nothing has changed.
QCoro::Task<ClientConfigBlob> AccountService::getConfig(QString accessToken,
                                                        ConfigSelection selection,
                                                        std::optional<QString> etag)
{
    HttpHeaders headers = _authHeaders(accessToken);
    // An empty tag counts as none, so the request is unconditional and brings the full
    // configuration.
    if (etag && !etag->isEmpty())
        headers.append({"If-None-Match", etag->toUtf8()});
    Call call = prepare("GET", QStringLiteral("/v1/me/config") + configQuery(selection),
                        std::move(headers), std::nullopt);
    HttpResponse response = co_await call.send();
    // Tested before okBody(), which would treat 304 as a failure. The caller gets its own tag back
    // without a configuration and keeps using the one it has.
    if (response.status() == 304)
        co_return ClientConfigBlob{std::nullopt, etag};
    ClientConfigBlob blob;
    // The bytes are kept as received beside the parsed form. The parser gets its own QByteArray,
    // so moving from that one leaves blob.body intact.
    blob.body = co_await okBody(response);
    auto parsing = parseOnWorker(blob.body, "ClientConfig");
    blob.config = co_await std::move(parsing);
    const QByteArray tag = response.header("ETag");
    // Without an ETag header the tag stays unset, and a caller that passes it on next time makes
    // an unconditional request.
    if (!tag.isEmpty())
        blob.etag = QString::fromUtf8(tag);
    co_return blob;
}

// Not a coroutine and sends nothing itself: it prepares the request and returns a stream object
// that the caller owns. A bad server address therefore throws straight from this call. The stream
// shares the service's client, failover included.
std::unique_ptr<ConfigEventStream>
AccountService::streamConfigEvents(const QString &accessToken) const
{
    HttpRequest request;
    request.method = "GET";
    request.url = endpoint(QStringLiteral("/v1/me/config/stream"));
    request.headers = _authHeaders(accessToken);
    // These two are specific to the stream: the first asks for server-sent events, the second
    // keeps caches from answering with an old copy.
    request.headers.append(qMakePair(QByteArray("Accept"), QByteArray("text/event-stream")));
    request.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("no-cache")));
    return std::make_unique<ConfigEventStream>(_client, std::move(request));
}

namespace {
// Both location requests answer in the same shape, so they share this conversion, and the items
// keep the order of the answer.
QList<LocationCountry> countriesOf(const Json &answer)
{
    return ApiFields::objects<LocationCountry>(ApiFields::list(answer, "Locations", "countries"),
                                               "LocationCountry", &LocationCountry::fromJson);
}
} // namespace

QCoro::Task<QList<LocationCountry>> AccountService::getLocations(QString accessToken)
{
    Call call =
        prepare("GET", QStringLiteral("/v1/locations"), _authHeaders(accessToken), std::nullopt);
    HttpResponse response = co_await call.send();
    const Json answer = co_await okObject(response, "Locations");
    co_return countriesOf(answer);
}

QCoro::Task<QList<LocationCountry>> AccountService::getMyLocations(QString accessToken)
{
    Call call =
        prepare("GET", QStringLiteral("/v1/me/locations"), _authHeaders(accessToken), std::nullopt);
    HttpResponse response = co_await call.send();
    const Json answer = co_await okObject(response, "Locations");
    co_return countriesOf(answer);
}

// Returns the policy as plain JSON instead of a typed record, so members this client does not know
// are still there for the caller.
QCoro::Task<Json> AccountService::getPolicy(QString accessToken)
{
    Call call =
        prepare("GET", QStringLiteral("/v1/me/policy"), _authHeaders(accessToken), std::nullopt);
    HttpResponse response = co_await call.send();
    const QByteArray body = co_await okBody(response);
    auto parsing = parseOnWorker(body, "Policy");
    Json answer = co_await std::move(parsing);
    co_return answer;
}

// Writes the policy in one PUT. The profile, the disabled flag and the overlay are sent every
// time, so the caller has to supply their current values even to change just one.
QCoro::Task<void> AccountService::updatePolicy(QString accessToken, bool disabled, Json overlay,
                                               QString overrideProfile,
                                               std::optional<QString> routingMode)
{
    Json body = Json::object();
    body["override_profile"] = utf8(overrideProfile);
    body["disabled"] = disabled;
    body["overlay"] = std::move(overlay);
    // Left out entirely when the caller gives none; an empty string is still sent, and so is not
    // the same as none.
    if (routingMode)
        body["routing_mode"] = utf8(*routingMode);
    Call call = prepare("PUT", QStringLiteral("/v1/me/policy"), _authHeaders(accessToken), body);
    HttpResponse response = co_await call.send();
    co_await okBody(response);
}

// ---- Billing, devices, sessions, sign-in methods, usage, promo, referral, Telegram ------------

QCoro::Task<std::optional<SubscriptionInfo>> AccountService::getSubscription(QString accessToken)
{
    Call call = prepare("GET", QStringLiteral("/v1/me/billing/subscription"),
                        _authHeaders(accessToken), std::nullopt);
    HttpResponse response = co_await call.send();
    const Json answer = co_await okObject(response, "Subscriptions");
    co_return _chooseSubscription(answer);
}

// Lists the payments in the order of the answer. ApiFields::list() finds the named array and
// ApiFields::objects() turns its items into records; the device, session and per-node usage lists
// work the same way.
QCoro::Task<QList<PaymentRecord>> AccountService::listPayments(QString accessToken)
{
    Call call = prepare("GET", QStringLiteral("/v1/me/billing/payments"), _authHeaders(accessToken),
                        std::nullopt);
    HttpResponse response = co_await call.send();
    const Json answer = co_await okObject(response, "Payments");
    co_return ApiFields::objects<PaymentRecord>(ApiFields::list(answer, "Payments", "payments"),
                                                "PaymentRecord", &PaymentRecord::fromJson);
}

QCoro::Task<QList<TunnelDevice>> AccountService::listDevices(QString accessToken)
{
    Call call =
        prepare("GET", QStringLiteral("/v1/me/devices"), _authHeaders(accessToken), std::nullopt);
    HttpResponse response = co_await call.send();
    const Json answer = co_await okObject(response, "Devices");
    co_return ApiFields::objects<TunnelDevice>(ApiFields::list(answer, "Devices", "devices"),
                                               "TunnelDevice", &TunnelDevice::fromJson);
}

namespace {
// A server-given id names one resource: never empty, never more than one path segment. "." and
// ".." stay dot segments even when escaped (URL handling decodes an escaped dot), so a request
// for them would reach the collection or its parent: deleting device ".." deletes the account.
QString idSegment(const QString &id)
{
    // An empty id would leave only "/v1/me/devices/", which names no single device.
    if (id.isEmpty())
        throw std::invalid_argument("control plane: empty resource id");
    if (id == u"." || id == u"..")
        throw std::invalid_argument("control plane: resource id is a dot segment");
    // Every other id is escaped down to unreserved characters, which form no other dot segment.
    return AccountService::pathSegment(id);
}
} // namespace

QCoro::Task<void> AccountService::deleteDevice(QString accessToken, QString deviceId)
{
    // The id is checked while the address is being built, so an unusable one throws before
    // anything is sent. As this is a coroutine, the exception appears when the task is awaited.
    Call call = prepare("DELETE", QStringLiteral("/v1/me/devices/") + idSegment(deviceId),
                        _authHeaders(accessToken), std::nullopt);
    HttpResponse response = co_await call.send();
    co_await okBody(response);
}

QCoro::Task<QList<DeviceSession>> AccountService::listSessions(QString accessToken)
{
    Call call =
        prepare("GET", QStringLiteral("/v1/me/sessions"), _authHeaders(accessToken), std::nullopt);
    HttpResponse response = co_await call.send();
    const Json answer = co_await okObject(response, "Sessions");
    co_return ApiFields::objects<DeviceSession>(ApiFields::list(answer, "Sessions", "sessions"),
                                                "DeviceSession", &DeviceSession::fromJson);
}

// Ends one session by its id, which passes the same check as in deleteDevice(). logout() differs
// in that it uses a refresh token and reports no failure.
QCoro::Task<void> AccountService::revokeSession(QString accessToken, QString sessionId)
{
    Call call = prepare("DELETE", QStringLiteral("/v1/me/sessions/") + idSegment(sessionId),
                        _authHeaders(accessToken), std::nullopt);
    HttpResponse response = co_await call.send();
    co_await okBody(response);
}

QCoro::Task<void> AccountService::attachEmail(QString accessToken, QString email, QString password)
{
    Json body = Json::object();
    body["email"] = utf8(email);
    body["password"] = utf8(password);
    // A repeat after a lost answer would be refused as "email_taken" by the first one.
    Call call =
        prepare("POST", QStringLiteral("/v1/me/auth/email"), _authHeaders(accessToken), body);
    HttpResponse response = co_await call.send();
    // The conflict is reported as ApiException here and as AuthException in registerAccount(),
    // with the same code in both; a handler for one does not serve the other unless it covers both
    // types.
    if (response.status() == 409)
        throw ApiException(QStringLiteral("email_taken"), 409);
    co_await okBody(response);
}

QCoro::Task<void> AccountService::detachEmail(QString accessToken)
{
    Call call = prepare("DELETE", QStringLiteral("/v1/me/auth/email"), _authHeaders(accessToken),
                        std::nullopt);
    HttpResponse response = co_await call.send();
    // On these two detach requests a 409 means that the account would be left with no way to sign
    // in.
    if (response.status() == 409)
        throw ApiException(QStringLiteral("last_auth_method"), 409);
    co_await okBody(response);
}

// Adds a passphrase to the account and returns the one in the server's answer. The caller supplies
// none, so this return value is its only chance here to show or keep it. An answer without the
// member gives an empty string.
QCoro::Task<QString> AccountService::attachPassphrase(QString accessToken)
{
    Json body = Json::object();
    body["passphrase"] = "";
    Call call =
        prepare("POST", QStringLiteral("/v1/me/auth/passphrase"), _authHeaders(accessToken), body);
    HttpResponse response = co_await call.send();
    const Json answer = co_await okObject(response, "Passphrase");
    co_return ApiFields::text(answer, "Passphrase", "passphrase").value_or(QString());
}

QCoro::Task<void> AccountService::detachPassphrase(QString accessToken)
{
    Call call = prepare("DELETE", QStringLiteral("/v1/me/auth/passphrase"),
                        _authHeaders(accessToken), std::nullopt);
    HttpResponse response = co_await call.send();
    if (response.status() == 409)
        throw ApiException(QStringLiteral("last_auth_method"), 409);
    co_await okBody(response);
}

// The period is encoded but not checked here; an unsupported one is for the server to refuse,
// which arrives as ApiException.
QCoro::Task<UsageReport> AccountService::getUsage(QString accessToken, QString period)
{
    Call call = prepare("GET", QStringLiteral("/v1/me/usage?period=") + formEncode(period),
                        _authHeaders(accessToken), std::nullopt);
    HttpResponse response = co_await call.send();
    const Json answer = co_await okObject(response, "UsageReport");
    co_return UsageReport::fromJson(answer);
}

QCoro::Task<QList<UsageByNode>> AccountService::getUsageByNode(QString accessToken, QString period)
{
    Call call = prepare("GET", QStringLiteral("/v1/me/usage/by-node?period=") + formEncode(period),
                        _authHeaders(accessToken), std::nullopt);
    HttpResponse response = co_await call.send();
    const Json answer = co_await okObject(response, "UsageByNode");
    // The array is called "rows" in this answer, unlike the lists named after what they hold.
    co_return ApiFields::objects<UsageByNode>(ApiFields::list(answer, "UsageByNode", "rows"),
                                              "UsageByNode", &UsageByNode::fromJson);
}

QCoro::Task<PromoRedemption> AccountService::redeemPromo(QString accessToken, QString code)
{
    Json body = Json::object();
    body["code"] = utf8(code);
    // A repeat after a lost answer would report the redeemed code as already used.
    Call call =
        prepare("POST", QStringLiteral("/v1/me/promo/redeem"), _authHeaders(accessToken), body);
    HttpResponse response = co_await call.send();
    // Each listed refusal gets a code of its own in place of the server's text. Any other failure
    // keeps that text, in the message built by _ensureOk().
    switch (response.status()) {
    case 400:
        throw ApiException(QStringLiteral("promo_invalid"), 400);
    case 404:
        throw ApiException(QStringLiteral("promo_not_found"), 404);
    case 409:
        throw ApiException(QStringLiteral("promo_already_used"), 409);
    case 410:
        throw ApiException(QStringLiteral("promo_unavailable"), 410);
    default:
        break;
    }
    const Json answer = co_await okObject(response, "PromoRedemption");
    co_return PromoRedemption::fromJson(answer);
}

// Sends neither a token nor other headers, so a referral code can be previewed before there is an
// account. The code is part of the path and is therefore encoded as a segment, not as a query
// value.
QCoro::Task<ReferralPreview> AccountService::previewReferral(QString code)
{
    Call call = prepare("GET", QStringLiteral("/v1/referrals/preview/") + pathSegment(code), {},
                        std::nullopt);
    HttpResponse response = co_await call.send();
    const Json answer = co_await okObject(response, "ReferralPreview");
    co_return ReferralPreview::fromJson(answer);
}

QCoro::Task<ReferralsInfo> AccountService::getReferrals(QString accessToken)
{
    Call call =
        prepare("GET", QStringLiteral("/v1/me/referrals"), _authHeaders(accessToken), std::nullopt);
    HttpResponse response = co_await call.send();
    const Json answer = co_await okObject(response, "ReferralsInfo");
    co_return ReferralsInfo::fromJson(answer);
}

// Applies a referral code to an existing account; a new account sends its code with the sign-up
// instead.
QCoro::Task<void> AccountService::redeemReferral(QString accessToken, QString code)
{
    Json body = Json::object();
    body["code"] = utf8(code);
    // A repeat after a lost answer would be refused as a conflict by the first one.
    Call call = prepare("POST", QStringLiteral("/v1/me/referral"), _authHeaders(accessToken), body);
    HttpResponse response = co_await call.send();
    switch (response.status()) {
    case 400:
        throw ApiException(QStringLiteral("referral_invalid"), 400);
    case 404:
        throw ApiException(QStringLiteral("referral_not_found"), 404);
    // The only refusal here whose body is read, since a conflict can have several reasons: the
    // server's own code is used when there is one, else "referral_conflict".
    case 409: {
        const QByteArray body = co_await response.readAll();
        throw ApiException(_errorCodeOf(body), 409);
    }
    case 503:
        throw ApiException(QStringLiteral("referral_unavailable"), 503);
    default:
        break;
    }
    co_await okBody(response);
}

// Asks the server for a deep link that ties the account to Telegram. The POST has no body at all,
// because the token already says which account is meant.
QCoro::Task<QUrl> AccountService::createTelegramLink(QString accessToken)
{
    Call call = prepare("POST", QStringLiteral("/v1/me/telegram/link"), _authHeaders(accessToken),
                        std::nullopt);
    HttpResponse response = co_await call.send();
    const Json answer = co_await okObject(response, "TelegramLink");
    // Strict parsing refuses what tolerant parsing would repair, such as a bare space in the link.
    // The failure is raised as a format error, like any other unreadable member of an answer.
    const QUrl link(ApiFields::requiredText(answer, "TelegramLink", "deep_link"), QUrl::StrictMode);
    if (!link.isValid())
        throw RecordFormatError(QStringLiteral("TelegramLink.deep_link: not a URL"));
    co_return link;
}

// Reads whether the account is linked. createTelegramLink() only returns the link, so this is the
// request that shows the outcome.
QCoro::Task<TelegramLinkStatus> AccountService::telegramStatus(QString accessToken)
{
    Call call =
        prepare("GET", QStringLiteral("/v1/me/telegram"), _authHeaders(accessToken), std::nullopt);
    HttpResponse response = co_await call.send();
    const Json answer = co_await okObject(response, "TelegramLinkStatus");
    co_return TelegramLinkStatus::fromJson(answer);
}
