/*
 * Runs the account service's operations one at a time against a simulated control plane and
 * compares a one-line summary of each outcome with an expected string. A data row gives the
 * operation and its summary; the test body then starts a fresh simulator, adds an email account,
 * signs it in and passes simulator, service, session and account id to the probe stored under that
 * name. The probe is a coroutine that calls the service, awaits the decoded answer and formats its
 * decisive fields, or reads from the simulator's state what the call changed there. Row names and
 * hash keys must match exactly, so a new operation needs an entry in both places. Values that vary
 * from run to run are reduced to 1 or 0, or to a rounded lifetime.
 */
#include "control_plane_sim.h"
#include "controlplane/account_service.h"
#include "net/network_http_client.h"
#include "net/user_agent.h"
#include "net/user_agent_client.h"

#include "support/await_task.h"
#include "support/test_device_identity.h"

#include <QTest>
#include <QUrlQuery>

#include <functional>

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

// Every operation of the account service against the simulated control plane, answered with
// success: a few decisive fields of the decoded record (or of the effect on the server's state)
// written as one line, so that a wrong key, type or default shows as a changed line.
namespace {

// What a probe works with. The simulator and the service are held by reference and must outlive
// the probe's coroutine, while the session is a copy of the sign-in made before the probe began
// and is not updated when the probe obtains another one.
struct Context
{
    ControlPlaneSim &sim;
    AccountService &service;
    Session session;
    QString accountId;

    // Stays the token of the first sign-in, so probes that open a second session can use it as the
    // original account's credential or compare the new token with it.
    QString token() const { return session.accessToken; }
    // Looked up in the simulator on each call, so it shows changes made by the request just
    // awaited. The account must still exist, because the pointer is dereferenced unchecked; the
    // deleteAccount probe asks the state directly for that reason.
    SimAccount &account() { return *sim.state().account(accountId); }
    // Whose session a token opened, as the server sees it.
    QString ownerOf(const Session &s)
    {
        // A session counts only if the server knows its access token and a refresh token was
        // decoded too, so a lost key in either place turns the owner into "nobody".
        const SimSession *found = sim.state().sessionByAccess(s.accessToken);
        if (!found || s.refreshToken.isEmpty())
            return u"nobody"_qs;
        SimAccount *owner = sim.state().account(found->accountId);
        // Accounts made by passphrase have no email and are named by their number, which is what
        // the passphrase probes compare with.
        return owner->email.isEmpty() ? owner->accountNumber : owner->email;
    }
};

// One digit per condition keeps the expected rows short enough to compare by eye.
QString yes(bool value)
{
    return value ? u"1"_qs : u"0"_qs;
}

// Seconds from now to `t`, rounded so that a slow run still reads as the served lifetime.
qint64 secondsAhead(const QDateTime &t)
{
    // Integer division after adding 5 rounds to the nearest ten: 897 s left gives 902 / 10 * 10 =
    // 900. Anything from 895 to 904 reads as 900, so a run may lose about five seconds before a
    // row changes.
    return (QDateTime::currentDateTime().secsTo(t) + 5) / 10 * 10;
}

using Probe = std::function<QCoro::Task<QString>(Context &)>;

// The probes by row name, built once on first use. The lambdas capture nothing and get everything
// through the Context argument: a coroutine does not keep its lambda's captures alive, so a
// captured value could be gone after the first suspension. A key entered twice would replace the
// earlier probe without a warning.
const QHash<QString, Probe> &probes()
{
    static const QHash<QString, Probe> all = {
        {u"refresh"_qs,
         [](Context &c) -> QCoro::Task<QString> {
             // The context keeps the old refresh token, so the answer can be compared with it
             // afterwards: rotated=1 means that the server issued a different one. The owner is
             // looked up through the new access token, which shows that the server knows the new
             // session as well.
             auto call = c.service.refresh(c.session.refreshToken);
             const Session s = co_await std::move(call);
             co_return u"owner=%1 rotated=%2 expires=%3"_qs.arg(c.ownerOf(s))
                 .arg(yes(s.refreshToken != c.session.refreshToken))
                 .arg(secondsAhead(s.expiresAt));
         }},
        {u"challenge"_qs,
         [](Context &c) -> QCoro::Task<QString> {
             auto call = c.service.challenge();
             const QString nonce = co_await std::move(call);
             // Only the length is checked, so the row does not depend on the nonce's value; an
             // empty or cut-off string reads 0.
             co_return u"nonce=%1"_qs.arg(yes(nonce.size() > 10));
         }},
        {u"passphraseSignup"_qs,
         [](Context &c) -> QCoro::Task<QString> {
             auto call = c.service.passphraseSignup(testDeviceIdentity(), u"en"_qs, {});
             const PassphraseSignupResult r = co_await std::move(call);
             // Null if the decoded account number matches no account on the server. The test for
             // it below then yields known=0 instead of dereferencing it.
             SimAccount *made = c.sim.state().accountByNumber(r.accountNumber);
             // The passphrase is checked against the server's own record, not just for being
             // present. The trial is optional: a missing one reads 0:none, whereas a refused one
             // reads 0 with the server's reason, so the two cases stay apart in the summary.
             co_return u"known=%1 passphrase=%2 owner=%3 trial=%4:%5"_qs
                 .arg(yes(made && c.sim.state().checkPassphrase(*made, r.passphrase)))
                 .arg(yes(!r.passphrase.isEmpty()))
                 .arg(yes(c.ownerOf(r.session) == r.accountNumber))
                 .arg(yes(r.trial && r.trial->granted))
                 .arg(r.trial ? r.trial->reason : u"none"_qs);
         }},
        {u"passphraseLogin"_qs,
         [](Context &c) -> QCoro::Task<QString> {
             // A second account beside the one already signed in. Its number is generated, so the
             // probe prints whether the new session belongs to it instead of the number itself.
             const auto a = c.sim.addPassphraseAccount();
             auto call = c.service.passphraseLogin(a.accountNumber, testDeviceIdentity(), u"en"_qs,
                                                   a.passphrase);
             const Session s = co_await std::move(call);
             co_return u"owner=%1 expires=%2"_qs.arg(yes(c.ownerOf(s) == a.accountNumber))
                 .arg(secondsAhead(s.expiresAt));
         }},
        {u"registerAccount"_qs,
         [](Context &c) -> QCoro::Task<QString> {
             auto call = c.service.registerAccount(testDeviceIdentity(), u"n@b.c"_qs, u"en"_qs,
                                                   u"longpassword"_qs, {});
             const Session s = co_await std::move(call);
             co_return u"owner=%1 expires=%2"_qs.arg(c.ownerOf(s)).arg(secondsAhead(s.expiresAt));
         }},
        {u"oauthGoogle"_qs,
         [](Context &c) -> QCoro::Task<QString> {
             // The simulator offers no Google sign-in; a scripted answer stands in for one.
             SimFault answer;
             // The scripted answer must be in place before the request goes out. It applies to
             // this path and is given once.
             answer.path = u"/v1/auth/oauth/google"_qs;
             answer.status = 200;
             // The lifetime is a fraction, to show that a number that is not an integer is
             // decoded. In the summary, secondsAhead turns anything from 55 to 64 s into 60.
             answer.body = R"({"access_token":"ga","refresh_token":"gr","expires_in":60.7})";
             answer.times = 1;
             c.sim.addFault(answer);
             auto call = c.service.oauthGoogle(testDeviceIdentity(), u"t"_qs, u"en"_qs, {});
             const Session s = co_await std::move(call);
             // The tokens are printed as they are, since the scripted body fixes them. The arg
             // overload with two strings fills both places in one pass, so a percent sign inside
             // the first token could not be taken for a placeholder.
             co_return u"%1/%2 expires=%3"_qs.arg(s.accessToken, s.refreshToken)
                 .arg(secondsAhead(s.expiresAt));
         }},
        {u"login"_qs,
         [](Context &c) -> QCoro::Task<QString> {
             // Signs in to the same account a second time with the credentials that the test body
             // gave it; the summary is built from this new session and not from the one in the
             // context.
             auto call =
                 c.service.login(testDeviceIdentity(), u"a@b.c"_qs, u"en"_qs, u"password1"_qs);
             const Session s = co_await std::move(call);
             co_return u"owner=%1 expires=%2"_qs.arg(c.ownerOf(s)).arg(secondsAhead(s.expiresAt));
         }},
        {u"requestLoginCode"_qs,
         [](Context &c) -> QCoro::Task<QString> {
             auto call = c.service.requestLoginCode(u"a@b.c"_qs);
             co_await std::move(call);
             // The call returns nothing, so its effect is read from the simulator, which keeps the
             // last code issued for an address.
             co_return u"code sent=%1"_qs.arg(yes(!c.sim.lastLoginCode(u"a@b.c"_qs).isEmpty()));
         }},
        {u"loginWithCode"_qs,
         [](Context &c) -> QCoro::Task<QString> {
             auto request = c.service.requestLoginCode(u"a@b.c"_qs);
             co_await std::move(request);
             // The code is fetched only after the request for it has been awaited; any earlier
             // there would be none to read. Taking it from the simulator replaces reading the
             // mail.
             auto call = c.service.loginWithCode(c.sim.lastLoginCode(u"a@b.c"_qs),
                                                 testDeviceIdentity(), u"a@b.c"_qs);
             const Session s = co_await std::move(call);
             co_return u"owner=%1"_qs.arg(c.ownerOf(s));
         }},
        {u"createWebHandoff"_qs,
         [](Context &c) -> QCoro::Task<QString> {
             auto call = c.service.createWebHandoff(c.token(), u"/account"_qs);
             const WebHandoff h = co_await std::move(call);
             // The nonce arrives twice, as a field and inside the link's query, and both must
             // agree. The extra test for emptiness keeps two missing values from passing as equal.
             co_return u"path=%1 nonce in url=%2 ttl=%3"_qs.arg(h.handoffUrl.path())
                 .arg(yes(QUrlQuery(h.handoffUrl).queryItemValue(u"nonce"_qs) == h.nonce &&
                          !h.nonce.isEmpty()))
                 .arg(h.ttl.count());
         }},
        {u"exchangeHandoff"_qs,
         [](Context &c) -> QCoro::Task<QString> {
             // The handoff is created with the token of the first session and then exchanged by
             // its nonce alone, without a token. The summary checks that the result belongs to the
             // same account and yet has an access token of its own.
             auto create = c.service.createWebHandoff(c.token(), {});
             const WebHandoff h = co_await std::move(create);
             auto call = c.service.exchangeHandoff(testDeviceIdentity(), h.nonce);
             const Session s = co_await std::move(call);
             co_return u"owner=%1 new=%2"_qs.arg(c.ownerOf(s))
                 .arg(yes(s.accessToken != c.session.accessToken));
         }},
        {u"qrStart"_qs,
         [](Context &c) -> QCoro::Task<QString> {
             auto call = c.service.qrStart(testDeviceIdentity());
             const QrLoginStart q = co_await std::move(call);
             // The time specification gets a field of its own because secsTo compares instants: a
             // correct instant held in local time would give the same number of seconds and go
             // unnoticed.
             co_return u"nonce=%1 utc=%2 expires=%3"_qs.arg(yes(!q.nonce.isEmpty()))
                 .arg(yes(q.expiresAt.timeSpec() == Qt::UTC))
                 .arg(secondsAhead(q.expiresAt));
         }},
        {u"qrPoll+qrApprove"_qs,
         [](Context &c) -> QCoro::Task<QString> {
             // Walks one nonce through its whole life, so the order of the calls matters: poll
             // while nobody has approved, approve with the signed-in account's token, poll to
             // collect the session, then poll again to see that the nonce is used up.
             auto start = c.service.qrStart(testDeviceIdentity());
             const QrLoginStart q = co_await std::move(start);
             auto before = c.service.qrPoll(q.nonce);
             const QrLoginPoll pending = co_await std::move(before);
             auto approve = c.service.qrApprove(c.token(), u"Windows (via QR)"_qs, q.nonce);
             co_await std::move(approve);
             auto after = c.service.qrPoll(q.nonce);
             const QrLoginPoll approved = co_await std::move(after);
             auto again = c.service.qrPoll(q.nonce);
             const QrLoginPoll used = co_await std::move(again);
             co_return u"%1 %2 owner=%3 %4"_qs.arg(int(pending.status))
                 .arg(int(approved.status))
                 .arg(approved.session ? c.ownerOf(*approved.session) : u"none"_qs)
                 .arg(int(used.status));
         }},
        {u"logout"_qs,
         [](Context &c) -> QCoro::Task<QString> {
             auto call = c.service.logout(c.session.refreshToken);
             co_await std::move(call);
             // Logging out returns nothing to decode, so the server is asked whether it still
             // finds a session by the old refresh token.
             co_return u"refresh still valid=%1"_qs.arg(
                 yes(c.sim.state().sessionByRefresh(c.session.refreshToken) != nullptr));
         }},
        {u"resendVerification"_qs,
         [](Context &c) -> QCoro::Task<QString> {
             // The account starts out verified, as the getMe row shows, so the flag is cleared on
             // the server first to give the request something to do.
             c.account().emailVerified = false;
             auto call = c.service.resendVerification(u"a@b.c"_qs);
             co_await std::move(call);
             const auto &mail = c.sim.state().outbox();
             // An empty outbox prints an empty kind, because last() must not be called on an empty
             // list.
             co_return u"mail=%1"_qs.arg(mail.isEmpty() ? QString() : mail.last().kind);
         }},
        {u"getMe"_qs,
         [](Context &c) -> QCoro::Task<QString> {
             auto call = c.service.getMe(c.token());
             const MeResponse me = co_await std::move(call);
             // The id is generated and therefore compared, while email, plan and device count are
             // printed as decoded. Flags are written next to values that are not zero, so a record
             // left at its defaults cannot match the expected line.
             co_return u"id=%1 %2 %3 verified=%4 password=%5 devices=%6 trial=%7 lapsed=%8"_qs
                 .arg(yes(me.accountId == c.accountId))
                 .arg(me.email, me.plan)
                 .arg(yes(me.emailVerified))
                 .arg(yes(me.hasPassword))
                 .arg(me.deviceCount)
                 .arg(yes(me.isTrial))
                 .arg(yes(me.accessLapsed()));
         }},
        {u"deleteAccount"_qs,
         [](Context &c) -> QCoro::Task<QString> {
             auto call = c.service.deleteAccount(c.token());
             co_await std::move(call);
             // Asks the state directly, since account() in the context would dereference the null
             // pointer that is expected here.
             co_return u"gone=%1"_qs.arg(yes(c.sim.state().account(c.accountId) == nullptr));
         }},
        {u"getConfig"_qs,
         [](Context &c) -> QCoro::Task<QString> {
             auto call = c.service.getConfig(c.token(), {}, std::nullopt);
             const ClientConfigBlob blob = co_await std::move(call);
             // Both the config and the tag are optional and are tested for presence before use. An
             // HTTP entity tag includes its double quotes, and the first character shows that they
             // were kept and not stripped while decoding.
             co_return u"object=%1 etag=%2"_qs.arg(yes(blob.config && blob.config->is_object()))
                 .arg(yes(blob.etag && blob.etag->startsWith(u'"')));
         }},
        {u"getLocations"_qs,
         [](Context &c) -> QCoro::Task<QString> {
             auto call = c.service.getLocations(c.token());
             const QList<LocationCountry> countries = co_await std::move(call);
             // The expected values come from the simulator's own JSON, not from literals, so its
             // catalogue may change without touching this probe; only the number of countries is
             // fixed in the row.
             const Json served = c.sim.state().locationsJson(u"public"_qs)["countries"];
             const Json &server = served[0]["cities"][0]["servers"][0];
             // The first entry at each level is compared with the entry at index 0 of the served
             // JSON. This relies on the decoder keeping the server's order and on none of these
             // lists being empty.
             const LocationServer &first = countries.first().cities.first().servers.first();
             co_return u"countries=%1/%2 first=%3 host=%4 score=%5 sni=%6 log=%7"_qs
                 .arg(countries.size())
                 .arg(served.size())
                 .arg(yes(first.id == QString::fromStdString(server["id"])))
                 .arg(yes(first.host == QString::fromStdString(server["host"])))
                 .arg(yes(first.score == server["score"].get<int>()))
                 .arg(yes(first.coverSni == QString::fromStdString(server["cover_sni"])))
                 .arg(yes(first.trafficLogEnabled == server["traffic_log_enabled"].get<bool>()));
         }},
        {u"getMyLocations"_qs,
         [](Context &c) -> QCoro::Task<QString> {
             auto call = c.service.getMyLocations(c.token());
             const QList<LocationCountry> countries = co_await std::move(call);
             const Json served = c.sim.state().locationsJson(u"personal"_qs)["countries"];
             // The list is tested for emptiness before first(), so an answer decoded to nothing
             // shows as 0/1 with code=0.
             co_return u"countries=%1/%2 code=%3"_qs.arg(countries.size())
                 .arg(served.size())
                 .arg(yes(!countries.isEmpty() &&
                          countries.first().code == QString::fromStdString(served[0]["code"])));
         }},
        {u"updatePolicy+getPolicy"_qs,
         [](Context &c) -> QCoro::Task<QString> {
             // The empty category is deliberate input: it has to come back as an empty string and
             // not be dropped on the way.
             const Json overlay = Json::parse(
                 R"([{"type":"domain","value":"example.com","action":"direct","category":""}])");
             auto write =
                 c.service.updatePolicy(c.token(), true, overlay, u"strict"_qs, u"split"_qs);
             co_await std::move(write);
             auto read = c.service.getPolicy(c.token());
             const Json policy = co_await std::move(read);
             // The whole policy is compared as text. Json is the ordered variant here, so dump()
             // writes the keys in the order in which they were received, and the expected string
             // has to follow that order.
             co_return QString::fromStdString(policy.dump());
         }},
        {u"getSubscription"_qs,
         [](Context &c) -> QCoro::Task<QString> {
             // The demo data must be seeded before the request, since the answer is computed from
             // the server's state at that moment.
             c.sim.seedDemoAccountData(c.accountId);
             auto call = c.service.getSubscription(c.token());
             const auto sub = co_await std::move(call);
             // No subscription is a valid answer and leaves the optional empty, so it gets its own
             // word before the fields are read.
             if (!sub)
                 co_return u"none"_qs;
             co_return u"%1 %2 renew=%3 cycle=%4 cancelled=%5 ends=%6"_qs
                 .arg(sub->status, sub->planCode)
                 .arg(yes(sub->autoRenew))
                 .arg(sub->cycleMonths)
                 .arg(yes(sub->cancelledAt.has_value()))
                 .arg(secondsAhead(sub->endAt) / 86400);
         }},
        {u"listPayments"_qs,
         [](Context &c) -> QCoro::Task<QString> {
             c.sim.seedDemoAccountData(c.accountId);
             auto call = c.service.listPayments(c.token());
             const QList<PaymentRecord> payments = co_await std::move(call);
             QStringList lines;
             // One entry per payment in the order received. The two seeded payments differ only in
             // whether they are younger than 30 days, so the last field shows that both the dates
             // and the order were kept.
             for (const PaymentRecord &p : payments)
                 lines << u"%1 %2 %3 %4 newest=%5"_qs.arg(p.provider)
                              .arg(p.amountCents)
                              .arg(p.currency, p.status)
                              .arg(yes(p.createdAt > QDateTime::currentDateTime().addDays(-30)));
             co_return lines.join(u"; "_qs);
         }},
        {u"listDevices"_qs,
         [](Context &c) -> QCoro::Task<QString> {
             auto call = c.service.listDevices(c.token());
             const QList<TunnelDevice> devices = co_await std::move(call);
             co_return u"n=%1 id=%2 name=%3 seen=%4"_qs.arg(devices.size())
                 .arg(yes(devices.first().id == c.account().devices.first().id))
                 .arg(devices.first().name == AccountService::deviceLabel() ? u"label"_qs
                                                                            : devices.first().name)
                 .arg(yes(devices.first().lastSeen.isValid()));
         }},
        {u"deleteDevice"_qs,
         [](Context &c) -> QCoro::Task<QString> {
             // The id is taken from the server's state, where signing in has already registered
             // one device. After the call the same list is counted again, and it should be empty.
             auto call = c.service.deleteDevice(c.token(), c.account().devices.first().id);
             co_await std::move(call);
             co_return u"devices=%1"_qs.arg(c.account().devices.size());
         }},
        {u"listSessions"_qs,
         [](Context &c) -> QCoro::Task<QString> {
             auto call = c.service.listSessions(c.token());
             const QList<DeviceSession> sessions = co_await std::move(call);
             const DeviceSession &s = sessions.first();
             // One session is expected, the one opened by the test body. The device label and user
             // agent are compared with what this client reports about itself, and the address is
             // the loopback one because the simulator runs on the same machine.
             co_return u"n=%1 label=%2 ip=%3 agent=%4 used=%5"_qs.arg(sessions.size())
                 .arg(yes(s.deviceLabel == AccountService::deviceLabel()))
                 .arg(s.ipAddress)
                 .arg(yes(s.userAgent == UserAgent::value()))
                 .arg(yes(s.lastUsedAt.has_value()));
         }},
        {u"revokeSession"_qs,
         [](Context &c) -> QCoro::Task<QString> {
             // The id is read before the request because the session is looked up by its access
             // token, and that lookup has nothing to find once the session is revoked. The probe
             // revokes the very session whose token it presents.
             const QString id = c.sim.state().sessionByAccess(c.token())->id;
             auto call = c.service.revokeSession(c.token(), id);
             co_await std::move(call);
             co_return u"session left=%1"_qs.arg(yes(c.sim.state().session(id) != nullptr));
         }},
        {u"attachEmail"_qs,
         [](Context &c) -> QCoro::Task<QString> {
             auto call = c.service.attachEmail(c.token(), u"new@b.c"_qs, u"password2"_qs);
             co_await std::move(call);
             co_return u"email=%1 password=%2"_qs.arg(c.account().email)
                 .arg(yes(c.sim.state().checkPassword(c.account(), u"password2"_qs)));
         }},
        {u"attachPassphrase+detachEmail"_qs,
         [](Context &c) -> QCoro::Task<QString> {
             // The passphrase is attached first, so the account has one by the time its email is
             // removed. The server generates it and returns it in clear text, which lets the probe
             // check it against the stored form.
             auto attach = c.service.attachPassphrase(c.token());
             const QString passphrase = co_await std::move(attach);
             const bool known = c.sim.state().checkPassphrase(c.account(), passphrase);
             auto detach = c.service.detachEmail(c.token());
             co_await std::move(detach);
             // After detaching, the email is empty, so the expected line ends right after the
             // equals sign.
             co_return u"passphrase known=%1 email=%2"_qs.arg(yes(known), c.account().email);
         }},
        {u"attachPassphrase+detachPassphrase"_qs,
         [](Context &c) -> QCoro::Task<QString> {
             auto attach = c.service.attachPassphrase(c.token());
             co_await std::move(attach);
             auto detach = c.service.detachPassphrase(c.token());
             co_await std::move(detach);
             // The reverse of the probe above: the account keeps its email and loses the
             // passphrase that it was given a moment before.
             co_return u"passphrase left=%1"_qs.arg(yes(c.account().passphrase.isSet()));
         }},
        {u"getUsage"_qs,
         [](Context &c) -> QCoro::Task<QString> {
             c.sim.seedDemoAccountData(c.accountId);
             auto call = c.service.getUsage(c.token(), u"7d"_qs);
             const UsageReport u = co_await std::move(call);
             // The total comes as a field of its own and must equal the sum of the points. It must
             // also be above zero, or else a report decoded to nothing but zeros would pass.
             qint64 sum = 0;
             for (const UsagePoint &p : u.series)
                 sum += p.bytes;
             co_return u"%1 points=%2 plan=%3 quota=%4 total=%5"_qs.arg(u.period)
                 .arg(u.series.size())
                 .arg(u.plan)
                 .arg(u.quotaRemaining)
                 .arg(yes(u.totalBytes > 0 && u.totalBytes == sum));
         }},
        {u"getUsageByNode"_qs,
         [](Context &c) -> QCoro::Task<QString> {
             c.sim.seedDemoAccountData(c.accountId);
             auto call = c.service.getUsageByNode(c.token(), u"30d"_qs);
             const QList<UsageByNode> rows = co_await std::move(call);
             // The first row is compared with the simulator's first node, so the answer has to
             // list the nodes in the server's order.
             const UsageByNode &r = rows.first();
             co_return u"rows=%1 node=%2 host=%3 region=%4 down=8*up:%5"_qs.arg(rows.size())
                 .arg(yes(r.nodeId == c.sim.state().nodes().first().id))
                 .arg(yes(r.hostname == c.sim.state().nodes().first().hostname))
                 .arg(yes(!r.region.isEmpty()))
                 .arg(yes(r.bytesUp > 0 && r.bytesDown >= 8 * r.bytesUp));
         }},
        {u"redeemPromo"_qs,
         [](Context &c) -> QCoro::Task<QString> {
             auto call = c.service.redeemPromo(c.token(), u"ONCEONLY"_qs);
             const PromoRedemption p = co_await std::move(call);
             co_return u"days=%1"_qs.arg(p.benefitDays);
         }},
        {u"previewReferral"_qs,
         [](Context &c) -> QCoro::Task<QString> {
             // The account previews its own code, which is read from the server. The discount is
             // served both in basis points and in percent, and 1500 / 100 = 15 ties the two fields
             // together.
             auto call = c.service.previewReferral(c.account().referralCode);
             const ReferralPreview p = co_await std::move(call);
             co_return u"bps=%1 pct=%2"_qs.arg(p.discountBps).arg(p.discountPct);
         }},
        {u"redeemReferral+getReferrals"_qs,
         [](Context &c) -> QCoro::Task<QString> {
             // Needs two accounts: the one signed in by the test body owns the code, and a second
             // one signs in and redeems it with its own token. The owner then asks for its
             // referrals, so the invited user appears only if the redemption was awaited first.
             const QString code = c.account().referralCode;
             const auto invitee = c.sim.addPassphraseAccount();
             auto signIn = c.service.passphraseLogin(invitee.accountNumber, testDeviceIdentity(),
                                                     u"en"_qs, invitee.passphrase);
             const Session other = co_await std::move(signIn);
             auto redeem = c.service.redeemReferral(other.accessToken, code);
             co_await std::move(redeem);
             auto call = c.service.getReferrals(c.token());
             const ReferralsInfo r = co_await std::move(call);
             const ReferredUser &u = r.invited.first();
             // The number of invited users is printed twice, once as the length of the list and
             // once as the count the server sent. The creation time is optional and only checked
             // for presence.
             co_return u"code=%1 invited=%2/%3 pending=%4 granted=%5 first=%6 %7 created=%8"_qs
                 .arg(yes(r.referralCode == code))
                 .arg(r.invited.size())
                 .arg(r.invitedCount)
                 .arg(r.pendingRewards)
                 .arg(r.grantedRewards)
                 .arg(u.rewardStatus)
                 .arg(u.rewardAmount)
                 .arg(yes(u.createdAt.has_value()));
         }},
        {u"createTelegramLink"_qs,
         [](Context &c) -> QCoro::Task<QString> {
             auto call = c.service.createTelegramLink(c.token());
             const QUrl link = co_await std::move(call);
             // The token differs between runs, so only its presence in the query is shown, while
             // the path is fixed.
             co_return u"%1 token=%2"_qs.arg(link.path())
                 .arg(yes(!QUrlQuery(link).queryItemValue(u"token"_qs).isEmpty()));
         }},
        {u"telegramStatus"_qs,
         [](Context &c) -> QCoro::Task<QString> {
             // Nothing has linked this account, so linked is 0 while available is 1; the two flags
             // differ, and swapping them would change the line.
             auto call = c.service.telegramStatus(c.token());
             const TelegramLinkStatus t = co_await std::move(call);
             co_return u"linked=%1 available=%2"_qs.arg(yes(t.linked), yes(t.available));
         }},
    };
    return all;
}

} // namespace

class TstAccountServiceSuccess final : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first row. The user agent has to be set up before requests are sent and
    // before listSessions compares it.
    void initTestCase() { UserAgent::init(); }
    void everyOperationDecodesItsAnswer_data();
    void everyOperationDecodesItsAnswer();
};

void TstAccountServiceSuccess::everyOperationDecodesItsAnswer_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("expected");
    // The operation serves both as the row's name and as the key of its probe, so a single
    // operation can be run by passing its name on the command line.
    const auto row = [](const char *operation, const char *expected) {
        QTest::newRow(operation) << QString::fromLatin1(operation) << QString::fromUtf8(expected);
    };
    // Sessions live 900 s on the simulator; a scripted expires_in of 60.7 is 60 s.
    row("refresh", "owner=a@b.c rotated=1 expires=900");
    row("challenge", "nonce=1");
    // The signup itself succeeds, but the test identity is not a verified device, so the trial is
    // present and refused with that reason.
    row("passphraseSignup", "known=1 passphrase=1 owner=1 trial=0:unverified_device");
    row("passphraseLogin", "owner=1 expires=900");
    row("registerAccount", "owner=n@b.c expires=900");
    row("oauthGoogle", "ga/gr expires=60");
    row("login", "owner=a@b.c expires=900");
    row("requestLoginCode", "code sent=1");
    row("loginWithCode", "owner=a@b.c");
    row("createWebHandoff", "path=/api/web/handoff nonce in url=1 ttl=120");
    row("exchangeHandoff", "owner=a@b.c new=1");
    row("qrStart", "nonce=1 utc=1 expires=120");
    // Pending, approved with a session of the approving account, then used up (expired).
    row("qrPoll+qrApprove", "0 1 owner=a@b.c 2");
    row("logout", "refresh still valid=0");
    row("resendVerification", "mail=verification");
    // One device is listed because the sign-in in the test body registers it.
    row("getMe", "id=1 a@b.c pro verified=1 password=1 devices=1 trial=0 lapsed=0");
    row("deleteAccount", "gone=1");
    row("getConfig", "object=1 etag=1");
    row("getLocations", "countries=4/4 first=1 host=1 score=1 sni=1 log=1");
    row("getMyLocations", "countries=1/1 code=1");
    row("updatePolicy+getPolicy",
        R"({"override_profile":"strict","disabled":true,"overlay":[{"type":"domain",)"
        R"("value":"example.com","action":"direct","category":""}],"routing_mode":"split"})");
    // Active wins over expired; ten days left.
    row("getSubscription", "active pro renew=1 cycle=1 cancelled=0 ends=10");
    row("listPayments", "card 499 EUR succeeded newest=1; card 499 EUR succeeded newest=0");
    row("listDevices", "n=1 id=1 name=label seen=1");
    row("deleteDevice", "devices=0");
    row("listSessions", "n=1 label=1 ip=127.0.0.1 agent=1 used=1");
    row("revokeSession", "session left=0");
    row("attachEmail", "email=new@b.c password=1");
    row("attachPassphrase+detachEmail", "passphrase known=1 email=");
    row("attachPassphrase+detachPassphrase", "passphrase left=0");
    row("getUsage", "7d points=7 plan=pro quota=-1 total=1");
    row("getUsageByNode", "rows=3 node=1 host=1 region=1 down=8*up:1");
    row("redeemPromo", "days=7");
    row("previewReferral", "bps=1500 pct=15");
    // A reward that is still pending has the amount 0 and counts under pending, not under granted.
    row("redeemReferral+getReferrals",
        "code=1 invited=1/1 pending=1 granted=0 first=pending 0 created=1");
    row("createTelegramLink", "/api/telegram/start token=1");
    row("telegramStatus", "linked=0 available=1");
}

void TstAccountServiceSuccess::everyOperationDecodesItsAnswer()
{
    QFETCH(QString, operation);
    QFETCH(QString, expected);
    // Each row gets its own simulator, so probes that delete the account, revoke the session or
    // change credentials cannot affect one another, and the rows can run in any order.
    ControlPlaneSim sim;
    QVERIFY(sim.start());
    const QString accountId = sim.addEmailAccount(u"a@b.c"_qs, u"password1"_qs);
    // The service uses the real network client and not a stub, so requests and answers pass
    // through the HTTP stack on their way to the simulator.
    AccountService service(
        sim.primaryBaseUrl(), QStringList{},
        std::make_shared<UserAgentClient>(std::make_shared<NetworkHttpClient>(), 3s));
    const Session session =
        awaitTask(service.login(testDeviceIdentity(), u"a@b.c"_qs, u"en"_qs, u"password1"_qs));
    Context context{sim, service, session, accountId};
    // QHash returns an empty function for an unknown key, and calling that would throw
    // std::bad_function_call. The check turns a misspelt row into an ordinary test failure.
    QVERIFY(probes().contains(operation));
    // The context is a local that lives past awaitTask, which is what allows the probe to hold it
    // by reference across its suspensions.
    QCOMPARE(awaitTask(probes().value(operation)(context)), expected);
}

// Provides main with a core application and its event loop but no GUI. The moc output is included
// below because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TstAccountServiceSuccess)
#include "tst_account_service_success.moc"
