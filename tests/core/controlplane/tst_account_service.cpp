/*
 * Drives the account service against a simulated control plane over real HTTP and checks both
 * directions: the exact requests it sends, and the results or exceptions it makes of the answers.
 * A table maps operation names to calls, so data rows can pick an operation by text. Each case
 * starts with a new simulator and service, usually signs in for a token, may plant a fault, awaits
 * one operation and then inspects the simulator's journal or the exception. Further cases cover
 * the event stream and repeated sending through alternative front addresses.
 */
#include "control_plane_sim.h"
#include "controlplane/account_service.h"
#include "controlplane/api_exception.h"
#include "net/network_http_client.h"
#include "net/user_agent.h"
#include "net/user_agent_client.h"
#include "util/record_format_error.h"

#include "support/await_task.h"
#include "support/test_device_identity.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

using Operation = std::function<QCoro::Task<void>(AccountService &, QString token)>;

// Gives operations with different result types one common signature: the inner task is awaited and
// its result dropped, while an exception passes through to whoever awaits the outer task.
template<typename F>
Operation op(F f)
{
    // A coroutine lambda reaches its captures through the closure object, so the closure must
    // outlive the task. The tests meet this by awaiting in the same full expression that fetches
    // the Operation. The token is a by-value parameter and is therefore kept in the coroutine
    // itself.
    return [f](AccountService &s, QString token) -> QCoro::Task<void> {
        co_await f(s, token);
    };
}

// Every operation by name, called with harmless arguments.
const QHash<QString, Operation> &operations()
{
    // Built once, on the first call. The keys are the texts used in the operation columns of the
    // data tables, so renaming one means changing its rows too. Some arguments are picked for
    // their encoding: the space and slash given to qrPoll and the space given to previewReferral
    // reappear escaped in the expected targets.
    static const QHash<QString, Operation> all = {
        {u"refresh"_qs, op([](AccountService &s, QString) { return s.refresh(u"r"_qs); })},
        {u"passphraseSignup"_qs, op([](AccountService &s, QString) {
             return s.passphraseSignup(testDeviceIdentity(), u"en"_qs, {});
         })},
        {u"passphraseLogin"_qs, op([](AccountService &s, QString) {
             return s.passphraseLogin(u"1"_qs, testDeviceIdentity(), u"en"_qs, u"p"_qs);
         })},
        {u"register"_qs, op([](AccountService &s, QString) {
             return s.registerAccount(testDeviceIdentity(), u"n@b.c"_qs, u"en"_qs,
                                      u"longpassword"_qs, {});
         })},
        {u"oauthGoogle"_qs, op([](AccountService &s, QString) {
             return s.oauthGoogle(testDeviceIdentity(), u"t"_qs, u"en"_qs, {});
         })},
        {u"login"_qs, op([](AccountService &s, QString) {
             // These are the address and password that init() registers with the simulator, so
             // this login succeeds unless a fault is planted.
             return s.login(testDeviceIdentity(), u"a@b.c"_qs, u"en"_qs, u"password1"_qs);
         })},
        {u"requestLoginCode"_qs,
         op([](AccountService &s, QString) { return s.requestLoginCode(u"a@b.c"_qs); })},
        {u"loginWithCode"_qs, op([](AccountService &s, QString) {
             return s.loginWithCode(u"000000"_qs, testDeviceIdentity(), u"a@b.c"_qs);
         })},
        {u"exchangeHandoff"_qs, op([](AccountService &s, QString) {
             return s.exchangeHandoff(testDeviceIdentity(), u"t"_qs);
         })},
        {u"qrStart"_qs,
         op([](AccountService &s, QString) { return s.qrStart(testDeviceIdentity()); })},
        {u"qrApprove"_qs, op([](AccountService &s, QString t) {
             // The device label is the caller's own text here, whereas the sign-in bodies carry
             // AccountService::deviceLabel().
             return s.qrApprove(t, u"Windows (via QR)"_qs, u"n"_qs);
         })},
        {u"getMe"_qs, op([](AccountService &s, QString t) { return s.getMe(t); })},
        {u"getLocations"_qs, op([](AccountService &s, QString t) { return s.getLocations(t); })},
        {u"getConfig"_qs,
         op([](AccountService &s, QString t) { return s.getConfig(t, {}, std::nullopt); })},
        {u"getPolicy"_qs, op([](AccountService &s, QString t) { return s.getPolicy(t); })},
        {u"listDevices"_qs, op([](AccountService &s, QString t) { return s.listDevices(t); })},
        {u"attachEmail"_qs, op([](AccountService &s, QString t) {
             return s.attachEmail(t, u"x@b.c"_qs, u"password1"_qs);
         })},
        {u"detachEmail"_qs, op([](AccountService &s, QString t) { return s.detachEmail(t); })},
        {u"detachPassphrase"_qs,
         op([](AccountService &s, QString t) { return s.detachPassphrase(t); })},
        {u"getUsage"_qs, op([](AccountService &s, QString t) { return s.getUsage(t, u"7d"_qs); })},
        {u"redeemPromo"_qs,
         op([](AccountService &s, QString t) { return s.redeemPromo(t, u"WELCOME30"_qs); })},
        {u"redeemReferral"_qs,
         op([](AccountService &s, QString t) { return s.redeemReferral(t, u"ABC"_qs); })},
        {u"getReferrals"_qs, op([](AccountService &s, QString t) { return s.getReferrals(t); })},
        {u"telegramStatus"_qs,
         op([](AccountService &s, QString t) { return s.telegramStatus(t); })},
        {u"challenge"_qs, op([](AccountService &s, QString) { return s.challenge(); })},
        {u"createWebHandoff"_qs,
         op([](AccountService &s, QString t) { return s.createWebHandoff(t, u"/x"_qs); })},
        {u"qrPoll"_qs, op([](AccountService &s, QString) { return s.qrPoll(u"a b/c"_qs); })},
        {u"logout"_qs, op([](AccountService &s, QString) { return s.logout(u"r"_qs); })},
        {u"resendVerification"_qs,
         op([](AccountService &s, QString) { return s.resendVerification(u"a@b.c"_qs); })},
        {u"deleteAccount"_qs, op([](AccountService &s, QString t) { return s.deleteAccount(t); })},
        {u"getMyLocations"_qs,
         op([](AccountService &s, QString t) { return s.getMyLocations(t); })},
        {u"updatePolicy"_qs, op([](AccountService &s, QString t) {
             // The empty last argument is still a value and is written as "routing_mode":"".
             // Passing std::nullopt instead drops the key, which signInAndAccountRecord checks.
             return s.updatePolicy(t, true, Json::array(), u"p"_qs, u""_qs);
         })},
        {u"getSubscription"_qs,
         op([](AccountService &s, QString t) { return s.getSubscription(t); })},
        {u"listPayments"_qs, op([](AccountService &s, QString t) { return s.listPayments(t); })},
        {u"deleteDevice"_qs,
         op([](AccountService &s, QString t) { return s.deleteDevice(t, u"d1"_qs); })},
        {u"listSessions"_qs, op([](AccountService &s, QString t) { return s.listSessions(t); })},
        {u"revokeSession"_qs,
         op([](AccountService &s, QString t) { return s.revokeSession(t, u"s1"_qs); })},
        {u"attachPassphrase"_qs,
         op([](AccountService &s, QString t) { return s.attachPassphrase(t); })},
        {u"getUsageByNode"_qs,
         op([](AccountService &s, QString t) { return s.getUsageByNode(t, u"30d"_qs); })},
        {u"previewReferral"_qs,
         op([](AccountService &s, QString) { return s.previewReferral(u"A B"_qs); })},
        {u"createTelegramLink"_qs,
         op([](AccountService &s, QString t) { return s.createTelegramLink(t); })},
    };
    return all;
}

} // namespace

class TstAccountService final : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first init(), so the process-wide user agent is set up before a client
    // sends anything.
    void initTestCase() { UserAgent::init(); }
    // Qt Test runs init() and cleanup() around every data row as well as every plain case, so
    // journals, faults and sessions do not carry over from one row to the next.
    void init();
    void cleanup();

    void requestShapes_data();
    void requestShapes();
    void statusCodesReachTheCaller_data();
    void statusCodesReachTheCaller();
    void badServerInputIsADecodingError_data();
    void badServerInputIsADecodingError();
    void signInAndAccountRecord();
    void conditionalConfigFetch();
    void serverIdsStayOneSegment();
    void dotIdsAreRefused_data();
    void dotIdsAreRefused();
    void eventStreamDeliversAndFails();
    void endlessEventLineFailsTheStream();
    void logoutNeverFails();
    void deliveredPostIsNotSentAgainAfterItsTimeLimit_data();
    void deliveredPostIsNotSentAgainAfterItsTimeLimit();

private:
    // Returns a fresh access token and leaves the journal empty, so a case sees just its own
    // requests.
    QString signIn();

    // Declared before the service, so that even without cleanup() the service would be destroyed
    // first.
    std::unique_ptr<ControlPlaneSim> m_sim;
    std::unique_ptr<AccountService> m_service;
};

void TstAccountService::init()
{
    m_sim = std::make_unique<ControlPlaneSim>();
    QVERIFY(m_sim->start());
    // signIn() depends on this account; without it the login there would throw in nearly every
    // case.
    m_sim->addEmailAccount(u"a@b.c"_qs, u"password1"_qs);
    // The empty list means there are no front addresses to fall back on, so a request has the
    // primary address as its one destination. The case about time limits builds its own service
    // with fronts.
    m_service = std::make_unique<AccountService>(
        m_sim->primaryBaseUrl(), QStringList{},
        std::make_shared<UserAgentClient>(std::make_shared<NetworkHttpClient>(), 3s));
}

void TstAccountService::cleanup()
{
    // The service goes first, while the server it talks to still exists.
    m_service.reset();
    m_sim.reset();
}

QString TstAccountService::signIn()
{
    const Session session =
        awaitTask(m_service->login(testDeviceIdentity(), u"a@b.c"_qs, u"en"_qs, u"password1"_qs));
    // Drops the login request itself. Cases that expect exactly one journal entry, or none, would
    // otherwise count it.
    m_sim->clearJournal();
    return session.accessToken;
}

void TstAccountService::requestShapes_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("authenticated");
    QTest::addColumn<QByteArray>("contentType");

    // Bodies are compared byte for byte, so the order of the keys matters as much as their values.
    // This fragment and the label are spliced into each body that describes the device.
    const QByteArray id =
        R"("device_id":"11111111-2222-4333-8444-555555555555","platform":"linux","hw_id_kind":"cookie")";
    // Asked from the service because a fixed text here would tie the expected body to one machine.
    const QByteArray label = "\"device_label\":\"" + AccountService::deviceLabel().toUtf8() + "\"";
    // A body always goes with the charset; a request without one names the bare type.
    const auto row = [](const char *operation, const char *method, const char *target,
                        const QByteArray &body, bool authenticated) {
        QTest::newRow(operation) << QString::fromLatin1(operation) << QByteArray(method)
                                 << QString::fromLatin1(target) << body << authenticated
                                 << QByteArray(body.isEmpty() ? "application/json"
                                                              : "application/json; charset=utf-8");
    };
    // Targets leave out the "/api" prefix, which requestShapes() adds before comparing.
    row("refresh", "POST", "/v1/auth/refresh", R"({"refresh_token":"r"})", false);
    // An empty JSON object is still a body, so this row expects the charset, unlike
    // createTelegramLink, a POST with no body at all.
    row("challenge", "POST", "/v1/auth/challenge", "{}", false);
    row("passphraseSignup", "POST", "/v1/auth/passphrase/signup",
        R"({"passphrase":"",)" + label + R"(,"language":"en","referral_code":"",)" + id + "}",
        false);
    row("passphraseLogin", "POST", "/v1/auth/passphrase/login",
        R"({"account_number":"1","passphrase":"p",)" + label + R"(,"language":"en",)" + id + "}",
        false);
    row("register", "POST", "/v1/auth/register",
        R"({"email":"n@b.c","password":"longpassword",)" + label +
            R"(,"language":"en","referral_code":"",)" + id + "}",
        false);
    row("oauthGoogle", "POST", "/v1/auth/oauth/google",
        R"({"id_token":"t",)" + label + R"(,"language":"en","referral_code":"",)" + id + "}",
        false);
    row("login", "POST", "/v1/auth/login",
        R"({"email":"a@b.c","password":"password1",)" + label + R"(,"language":"en",)" + id + "}",
        false);
    row("requestLoginCode", "POST", "/v1/auth/login-code/request", R"({"email":"a@b.c"})", false);
    row("loginWithCode", "POST", "/v1/auth/login-code/verify",
        R"({"email":"a@b.c","code":"000000",)" + label + "," + id + "}", false);
    row("exchangeHandoff", "POST", "/v1/auth/web-handoff/exchange",
        R"({"token":"t",)" + label + "," + id + "}", false);
    row("createWebHandoff", "POST", "/v1/auth/web-handoff", R"({"return_to":"/x"})", true);
    row("qrStart", "POST", "/v1/auth/qr/start", "{" + label + "," + id + "}", false);
    // In a query the space of "a b/c" becomes a plus and the slash becomes %2F. In a path, as in
    // the previewReferral row, a space becomes %20 instead.
    row("qrPoll", "GET", "/v1/auth/qr/poll?nonce=a+b%2Fc", {}, false);
    // The raw string needs the delimiter x, because the label ends in a bracket followed by a
    // quote, which would close a plain raw string too early.
    row("qrApprove", "POST", "/v1/auth/qr/approve",
        R"x({"nonce":"n","device_label":"Windows (via QR)"})x", true);
    row("logout", "POST", "/v1/auth/logout", R"({"refresh_token":"r"})", false);
    row("resendVerification", "POST", "/v1/auth/resend-verification", R"({"email":"a@b.c"})",
        false);
    row("getMe", "GET", "/v1/me", {}, true);
    // The one DELETE in this table with a body, so it is also the one that expects the charset in
    // its content type.
    row("deleteAccount", "DELETE", "/v1/me", R"({"confirm":"DELETE"})", true);
    row("getConfig", "GET", "/v1/me/config", {}, true);
    row("getLocations", "GET", "/v1/locations", {}, true);
    row("getMyLocations", "GET", "/v1/me/locations", {}, true);
    row("getPolicy", "GET", "/v1/me/policy", {}, true);
    // The keys follow the order of the expected body, not that of the arguments: the profile "p"
    // is the fourth argument of the call but the first key.
    row("updatePolicy", "PUT", "/v1/me/policy",
        R"({"override_profile":"p","disabled":true,"overlay":[],"routing_mode":""})", true);
    row("getSubscription", "GET", "/v1/me/billing/subscription", {}, true);
    row("listPayments", "GET", "/v1/me/billing/payments", {}, true);
    row("listDevices", "GET", "/v1/me/devices", {}, true);
    row("deleteDevice", "DELETE", "/v1/me/devices/d1", {}, true);
    row("listSessions", "GET", "/v1/me/sessions", {}, true);
    row("revokeSession", "DELETE", "/v1/me/sessions/s1", {}, true);
    row("attachEmail", "POST", "/v1/me/auth/email", R"({"email":"x@b.c","password":"password1"})",
        true);
    row("detachEmail", "DELETE", "/v1/me/auth/email", {}, true);
    // The operation takes nothing but a token, and the passphrase is expected to be present and
    // empty rather than left out.
    row("attachPassphrase", "POST", "/v1/me/auth/passphrase", R"({"passphrase":""})", true);
    row("detachPassphrase", "DELETE", "/v1/me/auth/passphrase", {}, true);
    row("getUsage", "GET", "/v1/me/usage?period=7d", {}, true);
    row("getUsageByNode", "GET", "/v1/me/usage/by-node?period=30d", {}, true);
    row("redeemPromo", "POST", "/v1/me/promo/redeem", R"({"code":"WELCOME30"})", true);
    row("getReferrals", "GET", "/v1/me/referrals", {}, true);
    row("redeemReferral", "POST", "/v1/me/referral", R"({"code":"ABC"})", true);
    row("createTelegramLink", "POST", "/v1/me/telegram/link", {}, true);
    row("telegramStatus", "GET", "/v1/me/telegram", {}, true);
    // The preview needs no session and sends no header of its own.
    QTest::newRow("previewReferral")
        << u"previewReferral"_qs << QByteArray("GET") << u"/v1/referrals/preview/A%20B"_qs
        << QByteArray() << false << QByteArray();
}

void TstAccountService::requestShapes()
{
    QFETCH(QString, operation);
    QFETCH(QByteArray, method);
    QFETCH(QString, target);
    QFETCH(QByteArray, body);
    QFETCH(bool, authenticated);
    QFETCH(QByteArray, contentType);
    // Checked first because value() returns an empty function for an unknown name. Calling that
    // throws std::bad_function_call, which the catch below would swallow, and the row would then
    // fail with a misleading journal size.
    QVERIFY(operations().contains(operation));
    const QString token = signIn();
    try {
        awaitTask(operations().value(operation)(*m_service, token));
    } catch (const std::exception &) {
        // Only the request matters here.
    }
    const auto journal = m_sim->journal();
    // Exactly one entry: a repeated request or an extra one made along the way fails the row.
    QCOMPARE(journal.size(), 1);
    const SimJournalEntry &entry = journal.first();
    QCOMPARE(entry.method, method);
    // The part before the question mark is the path and the rest is the query.
    // "/v1/auth/qr/poll?nonce=a+b%2Fc" gives "/api/v1/auth/qr/poll" and "nonce=a+b%2Fc"; a target
    // without a question mark gives an empty query. The raw path is used so that escapes can be
    // compared as sent.
    QCOMPARE(entry.rawPath, u"/api"_qs + target.section(u'?', 0, 0));
    QCOMPARE(entry.query, target.section(u'?', 1));
    QCOMPARE(entry.body, body);
    QCOMPARE(entry.header("User-Agent"), UserAgent::value().toUtf8());
    // Every operation is handed the token, but those without a session ignore it, and their
    // request must carry no authorization header.
    QCOMPARE(entry.header("Authorization"),
             authenticated ? "Bearer " + token.toUtf8() : QByteArray());
    QCOMPARE(entry.header("Content-Type"), contentType);
}

void TstAccountService::statusCodesReachTheCaller_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    // Selects the exception type that is due. With true, the code column is compared with
    // AuthException::code(); with false, it is compared with ApiException::message().
    QTest::addColumn<bool>("auth");
    QTest::addColumn<QString>("code");

    const auto row = [](const char *name, const char *operation, const char *path, int status,
                        QByteArray body, bool auth, const char *code) {
        QTest::newRow(name) << QString::fromLatin1(operation) << QString::fromLatin1(path) << status
                            << body << auth << QString::fromLatin1(code);
    };
    row("refresh 401", "refresh", "/v1/auth/refresh", 401, {}, true, "refresh_rejected");
    // The captcha code from the body is passed on to the caller. The next row shows that an
    // unknown code, "nope", is not: that 403 becomes device_limit_reached.
    row("signup 403 captcha", "passphraseSignup", "/v1/auth/passphrase/signup", 403,
        R"({"code":"captcha_required"})", true, "captcha_required");
    row("signup 403 other", "passphraseSignup", "/v1/auth/passphrase/signup", 403,
        R"({"code":"nope"})", true, "device_limit_reached");
    row("passphrase login 401", "passphraseLogin", "/v1/auth/passphrase/login", 401, {}, true,
        "invalid_credentials");
    row("passphrase login 403", "passphraseLogin", "/v1/auth/passphrase/login", 403, {}, true,
        "device_limit_reached");
    row("register 409", "register", "/v1/auth/register", 409, {}, true, "email_taken");
    // The body is plain text and is matched whatever its case: "Weak PASSWORD" still leads to
    // weak_password, while a 400 without such a hint is invalid_input.
    row("register 400 password", "register", "/v1/auth/register", 400, "Weak PASSWORD", true,
        "weak_password");
    row("register 400 other", "register", "/v1/auth/register", 400, "bad e-mail", true,
        "invalid_input");
    row("register 403 proof", "register", "/v1/auth/register", 403,
        R"({"code":"signup_proof_missing"})", true, "signup_proof_missing");
    row("google 503", "oauthGoogle", "/v1/auth/oauth/google", 503, {}, true,
        "google_signin_unavailable");
    row("google 401", "oauthGoogle", "/v1/auth/oauth/google", 401, {}, true, "invalid_credentials");
    row("login 401", "login", "/v1/auth/login", 401, {}, true, "invalid_credentials");
    // Unlike sign-up, a login refused with 403 ignores the body, even when its code starts with
    // captcha_.
    row("login 403 whatever the body", "login", "/v1/auth/login", 403, R"({"code":"captcha_x"})",
        true, "device_limit_reached");
    row("code request 429", "requestLoginCode", "/v1/auth/login-code/request", 429, {}, true,
        "rate_limited");
    // The 401 is split by its text, and here case does matter: "request a new one" means the code
    // is exhausted, while the same words with a capital R in the next row give the ordinary
    // invalid_code.
    row("code 401 exhausted", "loginWithCode", "/v1/auth/login-code/verify", 401,
        "please request a new one", true, "code_exhausted");
    row("code 401 capital R", "loginWithCode", "/v1/auth/login-code/verify", 401,
        "Request a new one", true, "invalid_code");
    row("code 429", "loginWithCode", "/v1/auth/login-code/verify", 429, {}, true, "rate_limited");
    // 404 and 410 are told apart for promo codes further down, but both mean an expired handoff
    // here.
    row("handoff 404", "exchangeHandoff", "/v1/auth/web-handoff/exchange", 404, {}, true,
        "handoff_expired");
    row("handoff 410", "exchangeHandoff", "/v1/auth/web-handoff/exchange", 410, {}, true,
        "handoff_expired");
    // From this row on the failures are expected as ApiException, so the last column holds its
    // message.
    row("qr start 429", "qrStart", "/v1/auth/qr/start", 429, {}, false, "qr_start_rate_limited");
    row("qr start 404", "qrStart", "/v1/auth/qr/start", 404, {}, false, "qr_not_supported");
    row("qr approve 409", "qrApprove", "/v1/auth/qr/approve", 409, {}, false, "qr_nonce_used");
    row("qr approve 410", "qrApprove", "/v1/auth/qr/approve", 410, {}, false, "qr_nonce_expired");
    row("qr approve 429", "qrApprove", "/v1/auth/qr/approve", 429, {}, false,
        "qr_approve_rate_limited");
    row("attach e-mail 409", "attachEmail", "/v1/me/auth/email", 409, {}, false, "email_taken");
    row("detach e-mail 409", "detachEmail", "/v1/me/auth/email", 409, {}, false,
        "last_auth_method");
    row("detach passphrase 409", "detachPassphrase", "/v1/me/auth/passphrase", 409, {}, false,
        "last_auth_method");
    row("promo 400", "redeemPromo", "/v1/me/promo/redeem", 400, {}, false, "promo_invalid");
    row("promo 404", "redeemPromo", "/v1/me/promo/redeem", 404, {}, false, "promo_not_found");
    row("promo 409", "redeemPromo", "/v1/me/promo/redeem", 409, {}, false, "promo_already_used");
    row("promo 410", "redeemPromo", "/v1/me/promo/redeem", 410, {}, false, "promo_unavailable");
    row("referral 400", "redeemReferral", "/v1/me/referral", 400, {}, false, "referral_invalid");
    row("referral 404", "redeemReferral", "/v1/me/referral", 404, {}, false, "referral_not_found");
    // A code in the body of the 409 wins over the general one; the next row, with an empty body,
    // falls back to referral_conflict.
    row("referral 409 code", "redeemReferral", "/v1/me/referral", 409, R"({"code":"already_paid"})",
        false, "already_paid");
    row("referral 409 no code", "redeemReferral", "/v1/me/referral", 409, "", false,
        "referral_conflict");
    row("referral 503", "redeemReferral", "/v1/me/referral", 503, {}, false,
        "referral_unavailable");
    // For a status with no meaning of its own for the operation, the message is built from the
    // number and the body: 500 with "broken" gives "HTTP 500: broken".
    row("me 500", "getMe", "/v1/me", 500, "broken", false, "HTTP 500: broken");
    row("usage 502", "getUsage", "/v1/me/usage", 502, "gateway", false, "HTTP 502: gateway");
}

void TstAccountService::statusCodesReachTheCaller()
{
    QFETCH(QString, operation);
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, auth);
    QFETCH(QString, code);
    // Must come before the fault is added. In the login rows the fault sits on the path that
    // signIn() uses and applies once, so signing in afterwards would use it up and fail.
    const QString token = signIn();
    SimFault fault;
    fault.kind = SimFault::Kind::Status;
    fault.path = path;
    fault.status = status;
    fault.body = body;
    fault.times = 1;
    m_sim->addFault(fault);
    try {
        awaitTask(operations().value(operation)(*m_service, token));
        // QFAIL records the failure and returns from the function; it does not throw, so the
        // handlers below cannot hide it. An exception of any other type escapes them and fails the
        // row as well.
        QFAIL("expected a failure");
    } catch (const AuthException &e) {
        // The handler that runs tells which type arrived, and the auth column tells whether it was
        // the right one. Code and status are compared only after that.
        QVERIFY2(auth, "AuthException where ApiException was due");
        QCOMPARE(e.code(), code);
        QCOMPARE(e.status(), status);
    } catch (const ApiException &e) {
        QVERIFY2(!auth, "ApiException where AuthException was due");
        QCOMPARE(e.message(), code);
        QCOMPARE(e.statusCode(), status);
    }
}

void TstAccountService::badServerInputIsADecodingError_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("path");
    // The fault kind travels through the table as an int and is cast back in the test.
    QTest::addColumn<int>("kind");
    // Nine operations give nine malformed rows and seven rows with wrong types, sixteen in all.
    for (const auto &[operation, path] :
         {std::pair{"login", "/v1/auth/login"}, std::pair{"getMe", "/v1/me"},
          std::pair{"getLocations", "/v1/locations"}, std::pair{"listDevices", "/v1/me/devices"},
          std::pair{"getUsage", "/v1/me/usage"}, std::pair{"getReferrals", "/v1/me/referrals"},
          std::pair{"telegramStatus", "/v1/me/telegram"}, std::pair{"getPolicy", "/v1/me/policy"},
          std::pair{"getConfig", "/v1/me/config"}}) {
        QTest::addRow("%s malformed", operation)
            << QString::fromLatin1(operation) << QString::fromLatin1(path)
            << int(SimFault::Kind::Malformed);
        // Wrapping in QByteArray compares the text; comparing two char pointers would compare
        // addresses. The two operations left out hand JSON back to the caller instead of a record
        // with typed fields, so they get the malformed row alone.
        if (QByteArray(operation) != "getPolicy" && QByteArray(operation) != "getConfig")
            QTest::addRow("%s wrong types", operation)
                << QString::fromLatin1(operation) << QString::fromLatin1(path)
                << int(SimFault::Kind::WrongTypes);
    }
}

void TstAccountService::badServerInputIsADecodingError()
{
    QFETCH(QString, operation);
    QFETCH(QString, path);
    QFETCH(int, kind);
    // Signing in comes before the fault here too, because the login row faults the path that
    // signIn() needs.
    const QString token = signIn();
    SimFault fault;
    fault.kind = SimFault::Kind(kind);
    fault.path = path;
    fault.times = 1;
    m_sim->addFault(fault);
    // Whatever is wrong with the answer, the caller must see this one type and not an exception of
    // the JSON library.
    QVERIFY_THROWS_EXCEPTION(RecordFormatError,
                             awaitTask(operations().value(operation)(*m_service, token)));
}

// Walks one session through the ordinary successes with no fault planted, so the answers come from
// the simulator's own state and have to decode into records.
void TstAccountService::signInAndAccountRecord()
{
    const QString token = signIn();
    const MeResponse me = awaitTask(m_service->getMe(token));
    QCOMPARE(me.email, u"a@b.c"_qs);
    QVERIFY(!me.accountId.isEmpty());

    const auto countries = awaitTask(m_service->getLocations(token));
    QVERIFY(!countries.isEmpty());
    const auto devices = awaitTask(m_service->listDevices(token));
    QVERIFY(!devices.isEmpty());
    // The simulator knows this code, and the benefit expected for it is 30 days.
    const PromoRedemption promo = awaitTask(m_service->redeemPromo(token, u"WELCOME30"_qs));
    QCOMPARE(promo.benefitDays, 30);
    const Json policy = awaitTask(m_service->getPolicy(token));
    QVERIFY(policy.is_object());
    // Same operation as in the requestShapes table, but with std::nullopt as the last argument, so
    // the expected body has no routing_mode key at all.
    awaitTask(m_service->updatePolicy(token, false, Json::array(), u""_qs, std::nullopt));
    // The earlier getPolicy() call used the same path, so the journal holds a GET followed by this
    // PUT; last() picks the write.
    const auto written = m_sim->journalFor(u"/v1/me/policy"_qs).last();
    QCOMPARE(written.method, QByteArray("PUT"));
    QCOMPARE(written.body, QByteArray(R"({"override_profile":"","disabled":false,"overlay":[]})"));
}

// Follows a config through its entity tag: the first fetch brings the config and a tag, and the
// second sends the tag back. An unchanged config then arrives as a blob with no config and the
// same tag, so a caller must check config before using it.
void TstAccountService::conditionalConfigFetch()
{
    const QString token = signIn();
    const ClientConfigBlob first = awaitTask(m_service->getConfig(token, {}, std::nullopt));
    QVERIFY(first.config && first.config->is_object());
    QVERIFY(first.etag);
    const ClientConfigBlob again = awaitTask(m_service->getConfig(token, {}, first.etag));
    QVERIFY(!again.config);
    QCOMPARE(again.etag, first.etag);
    // The tag has to reach the server exactly as it was received, since the server compares it as
    // opaque text.
    QCOMPARE(m_sim->journalFor(u"/v1/me/config"_qs).last().header("If-None-Match"),
             first.etag->toUtf8());

    ConfigSelection selection;
    selection.country = u"DE"_qs;
    // The space shows how the query is encoded: the server id "a b" arrives as a+b. The selection
    // may be refused with an ApiException, which is ignored because just the request is examined.
    selection.entryServerId = u"a b"_qs;
    try {
        awaitTask(m_service->getConfig(token, selection, std::nullopt));
    } catch (const ApiException &) {
    }
    QCOMPARE(m_sim->journalFor(u"/v1/me/config"_qs).last().query,
             u"country=DE&entry_server_id=a+b"_qs);
}

// Ids that come from the server are placed in the path as one segment, whatever characters they
// contain. The request alone is of interest, so an ApiException for the unknown device is ignored.
void TstAccountService::serverIdsStayOneSegment()
{
    const QString token = signIn();
    try {
        // Unescaped, the dots would climb out of the devices path and the rest would name
        // /v1/me/sessions/x with the query y, so a device call would end a session.
        awaitTask(m_service->deleteDevice(token, u"../sessions/x?y"_qs));
    } catch (const ApiException &) {
    }
    const auto journal = m_sim->journal();
    QCOMPARE(journal.size(), 1);
    QCOMPARE(journal.first().method, QByteArray("DELETE"));
    // Each slash becomes %2F and the question mark %3F, which leaves one segment after "devices/".
    // The dots stay as they are, because together with other text they have no special meaning.
    QCOMPARE(journal.first().rawPath, u"/api/v1/me/devices/..%2Fsessions%2Fx%3Fy"_qs);
    QVERIFY(journal.first().query.isEmpty());
    // An empty id would leave a path with nothing after the last slash, so it is refused by an
    // exception in place of a request.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                             awaitTask(m_service->revokeSession(token, QString())));

    // The DELETE is still in the journal, and first() below has to be the preview request.
    m_sim->clearJournal();
    try {
        awaitTask(m_service->previewReferral(u"A B"_qs));
    } catch (const ApiException &) {
    }
    QCOMPARE(m_sim->journal().first().rawPath, u"/api/v1/referrals/preview/A%20B"_qs);
    QVERIFY(m_sim->journal().first().header("Authorization").isEmpty());
}

void TstAccountService::dotIdsAreRefused_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("session");
    // Two ids for two operations give four rows; the flag chooses between revoking a session and
    // deleting a device.
    for (const char *id : {".", ".."}) {
        QTest::addRow("device %s", id) << QString::fromLatin1(id) << false;
        QTest::addRow("session %s", id) << QString::fromLatin1(id) << true;
    }
}

// Escaping cannot help with these two ids: a dot and %2E mean the same in a URL, so the segment
// would still be resolved away. Refusing them is what remains.
void TstAccountService::dotIdsAreRefused()
{
    QFETCH(QString, id);
    QFETCH(bool, session);
    const QString token = signIn();
    // Sent, "/v1/me/devices/.." would reach "/v1/me": the account itself.
    if (session)
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 awaitTask(m_service->revokeSession(token, id)));
    else
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 awaitTask(m_service->deleteDevice(token, id)));
    // signIn() emptied the journal, so an empty one here proves that the exception came before
    // anything was sent.
    QVERIFY(m_sim->journal().isEmpty());
}

void TstAccountService::eventStreamDeliversAndFails()
{
    const QString token = signIn();
    const MeResponse me = awaitTask(m_service->getMe(token));
    auto stream = m_service->streamConfigEvents(token);
    // The spies are attached before start(), so no signal of the stream can be missed.
    QSignalSpy events(stream.get(), &ConfigEventStream::event);
    QSignalSpy failures(stream.get(), &ConfigEventStream::failed);
    QSignalSpy finished(stream.get(), &ConfigEventStream::finished);
    // Creating the stream sends nothing; the request goes out with start(). An owner can therefore
    // connect its slots first.
    QVERIFY(m_sim->journalFor(u"/v1/me/config/stream"_qs).isEmpty());
    stream->start();
    // An event pushed before the stream is open would have no receiver, so the case waits for the
    // server to count it.
    QTRY_COMPARE(m_sim->openStreamCount(), 1);
    const auto opened = m_sim->journalFor(u"/v1/me/config/stream"_qs).first();
    QCOMPARE(opened.header("Accept"), QByteArray("text/event-stream"));
    QCOMPARE(opened.header("Cache-Control"), QByteArray("no-cache"));
    m_sim->pushEvent(me.accountId, u"config_changed"_qs);
    QTRY_COMPARE(events.size(), 1);
    // The outer first() is the first emission, the inner one its first argument: the name of the
    // event.
    QCOMPARE(events.first().first().toString(), u"config_changed"_qs);
    // The server ends the stream in an orderly way, which must be reported as finished without a
    // failure.
    m_sim->endStreams();
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(failures.size(), 0);

    // A refused stream: one error with its status, then the end.
    auto refused = m_service->streamConfigEvents(u"not-a-token"_qs);
    QSignalSpy refusedFailures(refused.get(), &ConfigEventStream::failed);
    QSignalSpy refusedFinished(refused.get(), &ConfigEventStream::finished);
    refused->start();
    // Waiting for the end is enough: by then the failure must have been reported, and just once.
    QTRY_COMPARE(refusedFinished.size(), 1);
    QCOMPARE(refusedFailures.size(), 1);
    try {
        // The signal carries the error as a std::exception_ptr, so it has to be thrown again to
        // learn its type. Anything other than an AuthException leaves the try block and fails the
        // case.
        std::rethrow_exception(refusedFailures.first().first().value<std::exception_ptr>());
    } catch (const AuthException &e) {
        QCOMPARE(e.code(), u"stream_unauthorized"_qs);
        QCOMPARE(e.status(), 401);
    }
}

// The pushed text is ten characters longer than the parser's limit for a line. Each x is one byte
// in UTF-8, so the text alone breaks the limit, whatever the stream format adds around it.
void TstAccountService::endlessEventLineFailsTheStream()
{
    const QString token = signIn();
    const MeResponse me = awaitTask(m_service->getMe(token));
    auto stream = m_service->streamConfigEvents(token);
    QSignalSpy events(stream.get(), &ConfigEventStream::event);
    QSignalSpy failures(stream.get(), &ConfigEventStream::failed);
    QSignalSpy finished(stream.get(), &ConfigEventStream::finished);
    stream->start();
    QTRY_COMPARE(m_sim->openStreamCount(), 1);
    // A line longer than any event has: the stream fails, so that its owner reopens it.
    m_sim->pushEvent(me.accountId, QString(ConfigEventParser::maxLineBytes + 10, u'x'));
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(failures.size(), 1);
    // The long line must not come through as a shortened event either.
    QCOMPARE(events.size(), 0);
    QVERIFY_THROWS_EXCEPTION(
        RecordFormatError,
        std::rethrow_exception(failures.first().first().value<std::exception_ptr>()));
    // The failed stream lets its connection go; a reopened one must not add to it.
    QTRY_COMPARE(m_sim->openStreamCount(), 0);
}

// With the primary listener refusing connections and no fronts configured, the request cannot
// succeed. awaitTask() rethrows whatever the task throws, so returning normally is the whole
// check.
void TstAccountService::logoutNeverFails()
{
    m_sim->setListenerFault(0, SimListenerFault::Refuse);
    awaitTask(m_service->logout(u"r"_qs));
}

void TstAccountService::deliveredPostIsNotSentAgainAfterItsTimeLimit_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("path");
    // Number of requests expected in the journal over all listeners: 1 means the request stayed at
    // the primary address, 2 that a front received a second one.
    QTest::addColumn<int>("attempts");
    // The server acted on these already: a copy would hit a spent refresh token or open a
    // second session.
    QTest::newRow("token refresh") << u"refresh"_qs << u"/v1/auth/refresh"_qs << 1;
    QTest::newRow("password sign-in") << u"login"_qs << u"/v1/auth/login"_qs << 1;
    QTest::newRow("code sign-in") << u"loginWithCode"_qs << u"/v1/auth/login-code/verify"_qs << 1;
    QTest::newRow("passphrase sign-in")
        << u"passphraseLogin"_qs << u"/v1/auth/passphrase/login"_qs << 1;
    // Reading is safe to repeat: the front gets a copy.
    QTest::newRow("account record") << u"getMe"_qs << u"/v1/me"_qs << 2;
}

void TstAccountService::deliveredPostIsNotSentAgainAfterItsTimeLimit()
{
    QFETCH(QString, operation);
    QFETCH(QString, path);
    QFETCH(int, attempts);
    // Uses the service from init() and runs before the fault is added. In the password sign-in row
    // the fault is on the login path, and signIn() also clears its own login from the journal,
    // which would otherwise raise the count to two.
    const QString token = signIn();
    // A second service on the same simulator, this time with fronts to fall back on and a limit of
    // one second.
    AccountService withFronts(
        m_sim->primaryBaseUrl(), m_sim->frontBaseUrls(),
        std::make_shared<UserAgentClient>(std::make_shared<NetworkHttpClient>(), 1s));
    // The primary listener accepts the request and holds back its answer for 3000 ms. The limit of
    // one second passes first, so the client gives up on a request that was already delivered.
    SimFault late;
    late.kind = SimFault::Kind::LateAnswer;
    late.path = path;
    // Bound to the primary listener, so a copy sent to a front is answered without the delay.
    late.listener = 0;
    late.times = 1;
    late.delayMs = 3000;
    m_sim->addFault(late);

    bool timedOut = false;
    try {
        // The hash is const, so the subscript returns a copy of the function. That temporary lives
        // until the end of the statement, which is after awaitTask() has finished.
        awaitTask(operations()[operation](withFronts, token));
    } catch (const HttpClientError &error) {
        // Just a timeout counts. Another client error leaves the flag false, and a row with a
        // single attempt then fails below.
        timedOut = error.code() == QNetworkReply::TimeoutError;
    } catch (...) {
    }
    // The entries are counted once the operation is over, so a copy made for a front is already
    // among them.
    const QList<SimJournalEntry> sent = m_sim->journalFor(path);
    QCOMPARE(sent.size(), attempts);
    QCOMPARE(sent.first().listener, 0);
    // With a single attempt the caller has to learn of the timeout. With two, the front's answer
    // may have completed the call, so the flag is not checked.
    if (attempts == 1)
        QVERIFY(timedOut);
}

// The guiless variant creates a QCoreApplication, which supplies the event loop that the network
// code needs, without requiring a display.
QTEST_GUILESS_MAIN(TstAccountService)
#include "tst_account_service.moc"
