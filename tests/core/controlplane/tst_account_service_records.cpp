/*
 * Checks how account API answers are decoded and how requests and errors are formed, by passing
 * literal JSON and strings straight to the decoding and helper functions, without a network or a
 * service object. Bodies mostly go through ApiFields::parseObject, which yields a JSON object or
 * throws, and then through a record's fromJson, which applies that record's own field rules. One
 * table-driven test asks only whether a record accepts a body; the later tests look at the decoded
 * values, the choice of a subscription, the mapping of error answers and the encoding of URLs and
 * headers. A fixed decoding time keeps the expiry arithmetic repeatable.
 */
#include "controlplane/account_service.h"
#include "controlplane/api_exception.h"
#include "controlplane/records/api_fields.h"
#include "util/record_format_error.h"

#include <QTest>

#include <functional>

using Json = nlohmann::ordered_json;

namespace {

// Stands in for the current time wherever a record computes an expiry from a lifetime, so the
// expected instant does not depend on when the test runs.
const QDateTime decodedAt(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);

// Decodes `text` as the named record; the record's own checks run, nothing is kept.
void decode(const QString &record, const QByteArray &text)
{
    // Parsing comes before the lookup, so a body that is not a JSON object throws here and never
    // reaches the record's own checks.
    const Json object = ApiFields::parseObject(text, "test");
    // Built once, on the first call, and keyed by the text in the "record" column of
    // typeRules_data. A record needs an entry here before a row can name it.
    static const QHash<QString, std::function<void(const Json &)>> decoders = {
        {u"Session"_qs,
         [](const Json &j) {
             // Session needs the decoding time as well, because its body gives a lifetime rather
             // than an end time; PassphraseSignupResult takes it too.
             Session::fromJson(j, decodedAt);
         }},
        {u"MeResponse"_qs,
         [](const Json &j) {
             MeResponse::fromJson(j);
         }},
        {u"SubscriptionInfo"_qs,
         [](const Json &j) {
             SubscriptionInfo::fromJson(j);
         }},
        {u"PassphraseSignupResult"_qs,
         [](const Json &j) {
             PassphraseSignupResult::fromJson(j, decodedAt);
         }},
        {u"WebHandoff"_qs,
         [](const Json &j) {
             WebHandoff::fromJson(j);
         }},
        {u"QrLoginStart"_qs,
         [](const Json &j) {
             QrLoginStart::fromJson(j);
         }},
        {u"LocationCountry"_qs,
         [](const Json &j) {
             LocationCountry::fromJson(j);
         }},
        {u"PaymentRecord"_qs,
         [](const Json &j) {
             PaymentRecord::fromJson(j);
         }},
        {u"TunnelDevice"_qs,
         [](const Json &j) {
             TunnelDevice::fromJson(j);
         }},
        {u"DeviceSession"_qs,
         [](const Json &j) {
             DeviceSession::fromJson(j);
         }},
        {u"UsageReport"_qs,
         [](const Json &j) {
             UsageReport::fromJson(j);
         }},
        {u"UsageByNode"_qs,
         [](const Json &j) {
             UsageByNode::fromJson(j);
         }},
        {u"PromoRedemption"_qs,
         [](const Json &j) {
             PromoRedemption::fromJson(j);
         }},
        {u"ReferralsInfo"_qs,
         [](const Json &j) {
             ReferralsInfo::fromJson(j);
         }},
        {u"TelegramLinkStatus"_qs,
         [](const Json &j) {
             TelegramLinkStatus::fromJson(j);
         }},
    };
    // A name with no entry yields an empty std::function, and calling that throws
    // std::bad_function_call. This is not a RecordFormatError, so a misspelt record name fails the
    // row even where a rejection is expected.
    decoders.value(record)(object);
}

} // namespace

// Qt Test runs the private slots as test functions and pairs each one with the slot of the same
// name plus "_data", which fills its table first. Renaming one of a pair without the other breaks
// that link.
class TstAccountServiceRecords final : public QObject
{
    Q_OBJECT

private slots:
    void typeRules_data();
    void typeRules();
    void bodyMustBeAJsonObject_data();
    void bodyMustBeAJsonObject();
    void sessionLifetime_data();
    void sessionLifetime();
    void accountRecordDefaultsAndLapse_data();
    void accountRecordDefaultsAndLapse();
    void accountRecordCacheRoundTrip();
    void signupResultAndTrial();
    void qrStartIsAUtcInstant();
    void locationTreeDefaultsAndTruncation();
    void usageDefaults();
    void referralsSkipStrayInvitees();
    void subscriptionChoice_data();
    void subscriptionChoice();
    void statusMapping();
    void errorTextForms();
    void configQueryAndEncoding();
};

// Rows hold a record name, a body and whether decoding must succeed. A rejected row should break
// just one rule and keep the other required fields valid, otherwise it could pass for the wrong
// reason.
void TstAccountServiceRecords::typeRules_data()
{
    QTest::addColumn<QString>("record");
    // The column type must match what is streamed exactly. Qt Test stores a bare char literal as a
    // QString, which is why literals are wrapped in QByteArray here; joining with a QByteArray
    // already gives the right type.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("accepted");

    // The two required tokens without braces, so that rows can append further fields before
    // closing the object.
    const QByteArray tokens = R"("access_token":"a","refresh_token":"r")";
    QTest::newRow("session ok") << u"Session"_qs << "{" + tokens + "}" << true;
    QTest::newRow("session token a number")
        << u"Session"_qs << QByteArray(R"({"access_token":5,"refresh_token":"r"})") << false;
    QTest::newRow("session token missing")
        << u"Session"_qs << QByteArray(R"({"access_token":"a"})") << false;
    QTest::newRow("session token null")
        << u"Session"_qs << QByteArray(R"({"access_token":"a","refresh_token":null})") << false;
    // A wrongly typed optional lifetime is tolerated, unlike a wrongly typed token: the record
    // falls back to its default, whose value sessionLifetime checks.
    QTest::newRow("session expires_in text is the default")
        << u"Session"_qs << "{" + tokens + R"(,"expires_in":"soon"})" << true;

    QTest::newRow("me only account_id")
        << u"MeResponse"_qs << QByteArray(R"({"account_id":"x"})") << true;
    // An explicit null in an optional field counts as absent, whereas null for a required field,
    // such as refresh_token above, is rejected.
    QTest::newRow("me nulls")
        << u"MeResponse"_qs
        << QByteArray(R"({"account_id":"x","plan":null,"email":null,"device_count":null})") << true;
    // device_count must be written as an integer: 3.0 is refused although its value is whole.
    // Other numeric fields, such as ttl_seconds below, accept a fraction.
    QTest::newRow("me device_count fractional")
        << u"MeResponse"_qs << QByteArray(R"({"account_id":"x","device_count":3.0})") << false;
    QTest::newRow("me is_trial text")
        << u"MeResponse"_qs << QByteArray(R"({"account_id":"x","is_trial":"true"})") << false;
    // Text that is not a date is accepted here and leaves the date unset, as
    // accountRecordCacheRoundTrip verifies. The next row shows that the leniency covers text only:
    // a number still fails.
    QTest::newRow("me trial_ends_at not a date")
        << u"MeResponse"_qs << QByteArray(R"({"account_id":"x","trial_ends_at":"tomorrow"})")
        << true;
    QTest::newRow("me trial_ends_at a number")
        << u"MeResponse"_qs << QByteArray(R"({"account_id":"x","trial_ends_at":5})") << false;
    QTest::newRow("me no account_id")
        << u"MeResponse"_qs << QByteArray(R"({"plan":"pro"})") << false;

    // The required fields of a subscription, again without braces. The end time carries a +02:00
    // offset, so the accepted row also covers timestamps that are not written with Z.
    const QByteArray sub =
        R"("id":"s","start_at":"2026-01-01T00:00:00Z","end_at":"2026-02-01T00:00:00+02:00")";
    QTest::newRow("subscription ok") << u"SubscriptionInfo"_qs << "{" + sub + "}" << true;
    QTest::newRow("subscription bad start")
        << u"SubscriptionInfo"_qs
        << QByteArray(R"({"id":"s","start_at":"soon","end_at":"2026-02-01T00:00:00Z"})") << false;
    QTest::newRow("subscription provider a number")
        << u"SubscriptionInfo"_qs << "{" + sub + R"(,"provider":3})" << false;
    // Optional does not mean lenient: cancelled_at may be left out, as in the accepted row, but
    // once present it has to be a valid date, unlike trial_ends_at in MeResponse.
    QTest::newRow("subscription cancelled_at bad")
        << u"SubscriptionInfo"_qs << "{" + sub + R"(,"cancelled_at":"x"})" << false;

    QTest::newRow("handoff ok")
        << u"WebHandoff"_qs
        << QByteArray(R"({"handoff_url":"https://site.test/h?x=1","nonce":"n","ttl_seconds":60.7})")
        << true;
    // The IPv6 host has no closing bracket, which makes the text an invalid URL although it is a
    // proper JSON string.
    QTest::newRow("handoff url not a url")
        << u"WebHandoff"_qs
        << QByteArray(R"({"handoff_url":"http://[::1","nonce":"n","ttl_seconds":60})") << false;
    QTest::newRow("handoff ttl missing")
        << u"WebHandoff"_qs << QByteArray(R"({"handoff_url":"https://s.test","nonce":"n"})")
        << false;

    // Errors deep in the tree reject the whole country: a stray element in cities fails here, and
    // the next row fails on a host two levels down.
    QTest::newRow("location element not an object")
        << u"LocationCountry"_qs << QByteArray(R"({"cities":[1]})") << false;
    QTest::newRow("location server key wrong type")
        << u"LocationCountry"_qs << QByteArray(R"({"cities":[{"servers":[{"host":7}]}]})") << false;
    QTest::newRow("location cities not a list")
        << u"LocationCountry"_qs << QByteArray(R"({"cities":{}})") << false;

    QTest::newRow("payment ok")
        << u"PaymentRecord"_qs
        << QByteArray(R"({"id":"p","amount_cents":499.9,"created_at":"2026-01-01T00:00:00Z"})")
        << true;
    QTest::newRow("payment no id")
        << u"PaymentRecord"_qs << QByteArray(R"({"created_at":"2026-01-01T00:00:00Z"})") << false;
    // last_seen is valid, so the rejection can come only from created_at.
    QTest::newRow("device created_at checked")
        << u"TunnelDevice"_qs
        << QByteArray(R"({"id":"d","last_seen":"2026-01-01T00:00:00Z","created_at":"?"})") << false;
    QTest::newRow("session last_used_at null")
        << u"DeviceSession"_qs
        << QByteArray(
               R"({"id":"s","created_at":"2026-01-01T00:00:00Z","expires_at":"2026-01-02T00:00:00Z","last_used_at":null})")
        << true;
    // Differs from the row above in the missing expires_at, which is required, while last_used_at
    // may be null.
    QTest::newRow("session expires_at missing")
        << u"DeviceSession"_qs << QByteArray(R"({"id":"s","created_at":"2026-01-01T00:00:00Z"})")
        << false;
    QTest::newRow("usage point without ts")
        << u"UsageReport"_qs << QByteArray(R"({"series":[{"bytes":1}]})") << false;
    // An empty string counts as no date for this field, but other text that is not a date is
    // refused in the next row. benefit_expires_at follows the same rule for empty text.
    QTest::newRow("usage by node last_seen empty")
        << u"UsageByNode"_qs << QByteArray(R"({"last_seen":""})") << true;
    QTest::newRow("usage by node last_seen not a date")
        << u"UsageByNode"_qs << QByteArray(R"({"last_seen":"yesterday"})") << false;
    QTest::newRow("promo benefit_expires_at empty")
        << u"PromoRedemption"_qs << QByteArray(R"({"benefit_expires_at":"","benefit_days":7})")
        << true;
    QTest::newRow("promo plan a list")
        << u"PromoRedemption"_qs << QByteArray(R"({"plan":[]})") << false;
    QTest::newRow("telegram username checked")
        << u"TelegramLinkStatus"_qs << QByteArray(R"({"linked":true,"username":1})") << false;
    // 1e300 is valid JSON and a finite double, so parsing succeeds; the record has to refuse it
    // because no 64-bit integer can hold it.
    QTest::newRow("number out of range")
        << u"UsageReport"_qs << QByteArray(R"({"total_bytes":1e300})") << false;
}

void TstAccountServiceRecords::typeRules()
{
    QFETCH(QString, record);
    QFETCH(QByteArray, json);
    QFETCH(bool, accepted);
    // An accepted row has no assertion of its own: an exception escaping from decode is what fails
    // it. Field values are compared in the later tests.
    if (accepted)
        decode(record, json);
    else
        QVERIFY_THROWS_EXCEPTION(RecordFormatError, decode(record, json));
}

// Covers both text that is not JSON and valid JSON whose top level is a list or a string; both
// must end in the same exception type.
void TstAccountServiceRecords::bodyMustBeAJsonObject_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("html") << QByteArray("<html>bad gateway</html>");
    QTest::newRow("list") << QByteArray("[]");
    QTest::newRow("string") << QByteArray(R"("x")");
    QTest::newRow("truncated") << QByteArray(R"({"account_id":)");
    // The byte 0xFF never occurs in UTF-8. An ordinary literal is needed because a raw string
    // would keep the escape as four plain characters.
    QTest::newRow("malformed utf-8") << QByteArray("{\"account_id\":\"\xff\"}");
}

void TstAccountServiceRecords::bodyMustBeAJsonObject()
{
    QFETCH(QByteArray, body);
    QVERIFY_THROWS_EXCEPTION(RecordFormatError, ApiFields::parseObject(body, "MeResponse"));
}

// The first column is a fragment that starts with its own comma, so an empty value gives a body
// without expires_in. Absent, null and text all yield 900 seconds; even "3600" in quotes is not
// converted.
void TstAccountServiceRecords::sessionLifetime_data()
{
    QTest::addColumn<QByteArray>("expiresIn");
    QTest::addColumn<qint64>("seconds");
    QTest::newRow("absent") << QByteArray() << qint64(900);
    QTest::newRow("null") << QByteArray(R"(,"expires_in":null)") << qint64(900);
    QTest::newRow("integer") << QByteArray(R"(,"expires_in":3600)") << qint64(3600);
    // The fraction is cut off, not rounded: 3600.9 gives 3600, where rounding would give 3601.
    QTest::newRow("fraction truncated") << QByteArray(R"(,"expires_in":3600.9)") << qint64(3600);
    QTest::newRow("not a number") << QByteArray(R"(,"expires_in":"3600")") << qint64(900);
}

void TstAccountServiceRecords::sessionLifetime()
{
    QFETCH(QByteArray, expiresIn);
    QFETCH(qint64, seconds);
    const Json object = ApiFields::parseObject(
        R"({"access_token":"a","refresh_token":"r")" + expiresIn + "}", "Session");
    const Session session = Session::fromJson(object, decodedAt);
    QCOMPARE(session.accessToken, u"a"_qs);
    QCOMPARE(session.refreshToken, u"r"_qs);
    // Measured from the time passed to fromJson, so 3600 must give 11:00 UTC on the same day.
    QCOMPARE(decodedAt.secsTo(session.expiresAt), seconds);
}

// A missing plan becomes "free", while an empty one stays empty; both count as lapsed. A running
// trial lifts that for the free plan.
void TstAccountServiceRecords::accountRecordDefaultsAndLapse_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("plan");
    QTest::addColumn<bool>("lapsed");
    QTest::newRow("only account_id") << QByteArray(R"({"account_id":"x"})") << u"free"_qs << true;
    QTest::newRow("empty plan") << QByteArray(R"({"account_id":"x","plan":""})") << QString()
                                << true;
    QTest::newRow("pro") << QByteArray(R"({"account_id":"x","plan":"pro"})") << u"pro"_qs << false;
    QTest::newRow("free on trial")
        << QByteArray(R"({"account_id":"x","plan":"free","is_trial":true})") << u"free"_qs << false;
}

void TstAccountServiceRecords::accountRecordDefaultsAndLapse()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, plan);
    QFETCH(bool, lapsed);
    const MeResponse me = MeResponse::fromJson(ApiFields::parseObject(json, "MeResponse"));
    QCOMPARE(me.plan, plan);
    QCOMPARE(me.plan.isEmpty(), plan.isEmpty());
    QCOMPARE(me.accessLapsed(), lapsed);
}

void TstAccountServiceRecords::accountRecordCacheRoundTrip()
{
    // Two fields are there to show what the cache leaves out, account_number and trial_hours_left,
    // and 2.7 days shows that the fraction is dropped before caching.
    const MeResponse me = MeResponse::fromJson(ApiFields::parseObject(
        R"({"account_id":"x","account_number":"123","email":"a@b.c","plan":"pro","device_count":2,
            "is_trial":true,"trial_ends_at":"2026-04-01T00:00:00Z","trial_days_left":2.7,
            "trial_hours_left":50})",
        "MeResponse"));
    QCOMPARE(me.trialDaysLeft, 2);
    QCOMPARE(me.trialHoursLeft, 50);
    const Json cache = me.toCacheJson();
    // Compares the exact text, so key order matters: ordered_json keeps insertion order, and
    // reordering the writes in toCacheJson would fail here. The date comes back with milliseconds,
    // and email_verified is written as false although the input lacked it.
    QCOMPARE(
        QString::fromStdString(cache.dump()),
        uR"({"account_id":"x","email":"a@b.c","plan":"pro","email_verified":false,"device_count":2,"is_trial":true,"trial_ends_at":"2026-04-01T00:00:00.000Z","trial_days_left":2})"_qs);
    // The cached form must be readable by the same decoder as a server answer. The trial end
    // survives the trip, and the account number comes back empty because it was never written.
    const MeResponse back = MeResponse::fromJson(cache);
    QCOMPARE(back.trialEndsAt, me.trialEndsAt);
    QCOMPARE(back.accountNumber, QString());

    MeResponse noTrial;
    noTrial.accountId = u"y"_qs;
    QVERIFY(noTrial.toCacheJson()["trial_ends_at"].is_null());
    const MeResponse bad = MeResponse::fromJson(
        ApiFields::parseObject(R"({"account_id":"x","trial_ends_at":"soon"})", "MeResponse"));
    QVERIFY(!bad.trialEndsAt);
}

void TstAccountServiceRecords::signupResultAndTrial()
{
    const QByteArray base =
        R"("access_token":"a","refresh_token":"r","account_number":"9","passphrase":"p q")";
    // Decodes the required signup fields plus an optional fragment, which has to begin with a
    // comma.
    const auto result = [&](const QByteArray &extra) -> PassphraseSignupResult {
        return PassphraseSignupResult::fromJson(
            ApiFields::parseObject("{" + base + extra + "}", "PassphraseSignupResult"), decodedAt);
    };
    QCOMPARE(result("").accountNumber, u"9"_qs);
    QCOMPARE(result("").passphrase, u"p q"_qs);
    QVERIFY(!result("").trial);
    // A trial that is not an object is treated as no trial instead of failing the signup, so the
    // new credentials are still delivered.
    QVERIFY(!result(R"(,"trial":"yes")").trial);
    QCOMPARE(result(R"(,"trial":{"granted":true,"reason":"new"})").trial->granted, true);
    QCOMPARE(result(R"(,"trial":{"granted":true,"reason":"new"})").trial->reason, u"new"_qs);
    // Only the JSON value true grants a trial; "yes" and 1 read as false, with the trial object
    // itself still present.
    QCOMPARE(result(R"(,"trial":{"granted":"yes"})").trial->granted, false);
    QCOMPARE(result(R"(,"trial":{"granted":1})").trial->granted, false);
    // account_number is the one field left out here, and without it the whole result is refused.
    QVERIFY_THROWS_EXCEPTION(
        RecordFormatError,
        PassphraseSignupResult::fromJson(
            ApiFields::parseObject(R"({"access_token":"a","refresh_token":"r","passphrase":"p"})",
                                   "x"),
            decodedAt));
}

void TstAccountServiceRecords::qrStartIsAUtcInstant()
{
    // expires_at is an instant in Unix seconds, not a lifetime, so no decoding time is passed.
    // 1767225600 is midnight UTC on 1 January 2026, and the extra .9 is dropped.
    const QrLoginStart start = QrLoginStart::fromJson(
        ApiFields::parseObject(R"({"nonce":"n","expires_at":1767225600.9})", "QrLoginStart"));
    QCOMPARE(start.expiresAt, QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC));
    // QDateTime equality compares instants, so a local-time value for the same moment would pass
    // the line above; the time spec needs its own check.
    QCOMPARE(start.expiresAt.timeSpec(), Qt::UTC);
}

// Scores are truncated: 87.6 gives 87, where rounding would give 88. The empty second server is
// kept with default values, so the list size still matches the answer.
void TstAccountServiceRecords::locationTreeDefaultsAndTruncation()
{
    const LocationCountry country = LocationCountry::fromJson(ApiFields::parseObject(
        R"({"code":"DE","best_score":90.2,"cities":[{"name":"Berlin","servers":[
            {"id":"s1","host":"10.0.0.1","score":87.6},{}]}]})",
        "LocationCountry"));
    QCOMPARE(country.code, u"DE"_qs);
    QCOMPARE(country.bestScore, 90);
    QCOMPARE(country.cities.size(), 1);
    QCOMPARE(country.cities[0].servers.size(), 2);
    QCOMPARE(country.cities[0].servers[0].score, 87);
    const LocationServer &empty = country.cities[0].servers[1];
    QCOMPARE(empty.id, QString());
    QCOMPARE(empty.score, 0);
    QCOMPARE(empty.trafficLogEnabled, false);
}

void TstAccountServiceRecords::usageDefaults()
{
    // An empty object is passed directly, so the values below are purely the record's defaults.
    // The remaining quota defaults to -1, which keeps it distinct from a quota of zero.
    const UsageReport report = UsageReport::fromJson(Json::object());
    QCOMPARE(report.period, u"7d"_qs);
    QCOMPARE(report.totalBytes, 0);
    QCOMPARE(report.quotaRemaining, -1);
    QCOMPARE(report.plan, QString());
    QVERIFY(report.series.isEmpty());
}

void TstAccountServiceRecords::referralsSkipStrayInvitees()
{
    // The 1 and the null in the list are skipped, unlike a stray element in a location's cities,
    // which rejects the record. The unreadable date leaves createdAt unset but keeps the invitee.
    const ReferralsInfo info = ReferralsInfo::fromJson(ApiFields::parseObject(
        R"({"referral_code":"ABC","invited":[1,{"email":"a@b.c","created_at":"never"},null],
            "invited_count":3})",
        "ReferralsInfo"));
    QCOMPARE(info.referralCode, u"ABC"_qs);
    QCOMPARE(info.invited.size(), 1);
    QCOMPARE(info.invited[0].email, u"a@b.c"_qs);
    QVERIFY(!info.invited[0].createdAt);
    // The count comes from invited_count and not from the list, so it stays 3 although one invitee
    // was kept.
    QCOMPARE(info.invitedCount, 3);
}

void TstAccountServiceRecords::subscriptionChoice_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("chosen"); // plan code; null: none

    // Builds one complete subscription; the fixed id and end date mean that rows differ just in
    // plan, status and start.
    const auto sub = [](const char *plan, const char *status, const char *start) -> QByteArray {
        return QByteArray(R"({"id":"x","plan_code":")") + plan + R"(","status":")" + status +
               R"(","start_at":")" + start + R"(","end_at":"2027-01-01T00:00:00Z"})";
    };
    // Status outranks the start date: "b" wins with the earliest start of the three because it
    // alone is active. The start decides between equals, as the next row shows with two active
    // ones.
    QTest::newRow("active beats later expired and trialing")
        << "{\"subscriptions\":[" + sub("a", "expired", "2026-03-01T00:00:00Z") + "," +
               sub("b", "active", "2026-01-01T00:00:00Z") + "," +
               sub("c", "trialing", "2026-04-01T00:00:00Z") + "]}"
        << u"b"_qs;
    QTest::newRow("two active: later start")
        << "{\"subscriptions\":[" + sub("a", "active", "2026-01-01T00:00:00Z") + "," +
               sub("b", "active", "2026-02-01T00:00:00Z") + "]}"
        << u"b"_qs;
    // A status the ranking does not favour still leaves the entry eligible, so a lone "paused"
    // subscription is chosen rather than none.
    QTest::newRow("unknown status alone")
        << "{\"subscriptions\":[" + sub("z", "paused", "2026-01-01T00:00:00Z") + "]}" << u"z"_qs;
    QTest::newRow("non-objects skipped")
        << "{\"subscriptions\":[1,\"x\"," + sub("q", "cancelled", "2026-01-01T00:00:00Z") + "]}"
        << u"q"_qs;
    QTest::newRow("empty list") << QByteArray(R"({"subscriptions":[]})") << QString();
    QTest::newRow("not a list") << QByteArray(R"({"subscriptions":{}})") << QString();
    QTest::newRow("absent") << QByteArray("{}") << QString();
}

void TstAccountServiceRecords::subscriptionChoice()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, chosen);
    const auto choice = AccountService::_chooseSubscription(ApiFields::parseObject(answer, "s"));
    // A null QString marks rows where nothing may be chosen, so use QString() for them and not an
    // empty literal, which is not null.
    QCOMPARE(choice.has_value(), !chosen.isNull());
    if (choice)
        QCOMPARE(choice->planCode, chosen);

    // A kept element that breaks a rule fails the whole answer.
    QVERIFY_THROWS_EXCEPTION(RecordFormatError,
                             AccountService::_chooseSubscription(
                                 ApiFields::parseObject(R"({"subscriptions":[{"id":"x"}]})", "s")));
}

void TstAccountServiceRecords::statusMapping()
{
    // _errorCode gives an empty string when the body is not an object with a text code, so callers
    // can probe any error body without catching an exception.
    QCOMPARE(AccountService::_errorCode(R"({"code":"captcha_failed"})"), u"captcha_failed"_qs);
    QCOMPARE(AccountService::_errorCode(R"({"code":5})"), QString());
    QCOMPARE(AccountService::_errorCode("not json"), QString());
    QCOMPARE(AccountService::_errorCode(R"(["code"])"), QString());

    // Folds the status into the compared text, so an exception with the wrong status shows up as a
    // mismatch in the checks below.
    const auto forbidden = [](const QByteArray &body) {
        const AuthException e = AccountService::_forbidden(403, body);
        return e.status() == 403 ? e.code() : u"wrong status"_qs;
    };
    QCOMPARE(forbidden(R"({"code":"captcha_required"})"), u"captcha_required"_qs);
    QCOMPARE(forbidden(R"({"code":"signup_proof_invalid"})"), u"signup_proof_invalid"_qs);
    // An unrecognised code is not passed on: "other", an empty object and HTML all map to
    // device_limit_reached.
    QCOMPARE(forbidden(R"({"code":"other"})"), u"device_limit_reached"_qs);
    QCOMPARE(forbidden(R"({})"), u"device_limit_reached"_qs);
    QCOMPARE(forbidden("<html>"), u"device_limit_reached"_qs);

    // Unlike _errorCode, this helper trims the code and never leaves it empty: bodies without a
    // usable code, including one made of spaces, give referral_conflict.
    QCOMPARE(AccountService::_errorCodeOf(R"({"code":" already_paid "})"), u"already_paid"_qs);
    for (const QByteArray &body : {QByteArray(), QByteArray("x"), QByteArray("[]"),
                                   QByteArray("{}"), QByteArray(R"({"code":null})"),
                                   QByteArray(R"({"code":1})"), QByteArray(R"({"code":"  "})")})
        QCOMPARE(AccountService::_errorCodeOf(body), u"referral_conflict"_qs);

    // Both ends of the 2xx range must return without throwing; the 304 at the end shows that a
    // redirect-class status is an error too.
    AccountService::_ensureOk(200, "x");
    AccountService::_ensureOk(299, "x");
    try {
        AccountService::_ensureOk(500, "oops");
        // Reached only if nothing was thrown. The status and the body text must both survive in
        // the exception, hence the catch block instead of the throw macro.
        QFAIL("expected ApiException");
    } catch (const ApiException &e) {
        QCOMPARE(e.statusCode(), 500);
        QCOMPARE(e.message(), u"HTTP 500: oops"_qs);
    }
    QVERIFY_THROWS_EXCEPTION(ApiException, AccountService::_ensureOk(304, ""));
}

void TstAccountServiceRecords::errorTextForms()
{
    const ApiException api(u"HTTP 500: oops"_qs, 500);
    QCOMPARE(api.toString(), u"ApiException(500): HTTP 500: oops"_qs);
    // what() must give the same text as toString(), in UTF-8, so handlers that know only
    // std::exception log the same details.
    QCOMPARE(QString::fromUtf8(api.what()), api.toString());
    const AuthException auth(u"invalid_code"_qs, 401);
    QCOMPARE(auth.toString(), u"AuthException(invalid_code, 401)"_qs);
    QCOMPARE(QString::fromUtf8(auth.what()), auth.toString());
}

void TstAccountServiceRecords::configQueryAndEncoding()
{
    ConfigSelection only;
    only.country = u"DE"_qs;
    // The space and the slash exercise the encoding within a query value: they become + and %2F.
    // Fields left empty are omitted, and with none set there is not even a question mark.
    only.entryServerId = u"s 1/2"_qs;
    QCOMPARE(AccountService::configQuery(only), u"?country=DE&entry_server_id=s+1%2F2"_qs);
    QCOMPARE(AccountService::configQuery({}), QString());
    // Initialised by position, so the letters tie the declaration order of ConfigSelection to the
    // parameter names; swapping two of its fields would change the expected query.
    ConfigSelection all{u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs, u"e"_qs, u"f"_qs};
    QCOMPARE(AccountService::configQuery(all),
             u"?country=a&city=b&server_id=c&entry_country=d&entry_city=e&entry_server_id=f"_qs);

    // In form encoding a space turns into +, so a literal + has to become %2B or it would be read
    // back as a space.
    QCOMPARE(AccountService::formEncode(u"a b+c&d"_qs), u"a+b%2Bc%26d"_qs);
    // In a path + is an ordinary character, so a space must be %20 here. Slash, question mark and
    // hash are escaped because they would otherwise end the segment.
    QCOMPARE(AccountService::pathSegment(u"a b/c?d#e"_qs), u"a%20b%2Fc%3Fd%23e"_qs);
    // Dots are normally left as they are, but a segment of two bare dots means the parent path, so
    // this one is escaped.
    QCOMPARE(AccountService::pathSegment(u".."_qs), u"%2E%2E"_qs);

    const HttpHeaders auth = AccountService::_authHeaders(u"tok"_qs);
    QCOMPARE(auth.size(), 2);
    // Headers form an ordered list of pairs, and these checks rely on the content type coming
    // before the authorization.
    QCOMPARE(auth[0], qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    QCOMPARE(auth[1], qMakePair(QByteArray("Authorization"), QByteArray("Bearer tok")));
}

// Runs the tests under QCoreApplication, so no display is needed. The include after it pulls in
// the moc output, required because a class with Q_OBJECT is defined in a .cpp file.
QTEST_GUILESS_MAIN(TstAccountServiceRecords)
#include "tst_account_service_records.moc"
