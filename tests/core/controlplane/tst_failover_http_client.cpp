/*
 * Checks the HTTP client that retries a request at alternative base addresses when the primary one
 * cannot be reached. A scripted inner client records each request and answers or fails according
 * to tables keyed by URL, so a case first sets up the tables, then sends, and finally reads which
 * addresses were tried and which base is now preferred. The preference is state that carries over
 * from one request to the next, so some cases send twice through one client and others take a
 * fresh one. Covered are the order of attempts, the rewriting of URLs, which failures move on to
 * the next base, when a POST may be repeated, and which redirects are followed.
 */
#include "controlplane/failover_http_client.h"

#include "support/await_task.h"

#include <QHash>
#include <QTest>

#include <functional>

namespace {

// Answers by base: a status, or a failure of the given network error code.
class ScriptedClient final : public HttpClient
{
public:
    // An entry left at its defaults is a plain 200, which is also what a URL without any entry
    // gets. When an error is set, the status is ignored and the failure is thrown instead.
    struct Outcome
    {
        int status = 200;
        QNetworkReply::NetworkError error = QNetworkReply::NoError;
        QByteArray location;
        bool requestSent = true;
    };

    QCoro::Task<HttpResponse> send(HttpRequest request) override
    {
        // Recorded before the outcome is decided, so attempts that fail are counted too.
        sent.append(request);
        const QString url = request.url.toString(QUrl::FullyEncoded);
        Outcome outcome;
        // QHash has no defined order, so if two prefixes matched one URL, either could win. Keep
        // the prefixes of a case from overlapping.
        for (auto it = byPrefix.cbegin(); it != byPrefix.cend(); ++it) {
            if (url.startsWith(it.key()))
                outcome = it.value();
        }
        // An exact URL overrides the prefix, which lets a case redirect one path while other paths
        // on the same host still answer 200.
        if (auto it = byUrl.constFind(url); it != byUrl.cend())
            outcome = *it;
        // Thrown inside a coroutine, so the error is kept in the task and reaches the caller when
        // the task is awaited.
        if (outcome.error != QNetworkReply::NoError)
            throw HttpClientError(QStringLiteral("failed: ") + url, request.url, outcome.error,
                                  outcome.requestSent);
        HttpHeaders headers;
        if (!outcome.location.isEmpty())
            headers.append({"Location", outcome.location});
        co_return HttpResponse(outcome.status, headers, request.url, nullptr);
    }

    QStringList sentUrls() const
    {
        QStringList urls;
        for (const auto &r : sent)
            urls.append(r.url.toString(QUrl::FullyEncoded));
        return urls;
    }

    QHash<QString, Outcome> byPrefix;
    QHash<QString, Outcome> byUrl;
    QList<HttpRequest> sent;
};

// The primary has a path of its own and the fronts have none, so moving a request means replacing
// the whole base including /api, not just the host. The second front adds a port that must be
// carried over as well.
const QString primary = QStringLiteral("https://primary.test/api");
const QString front1 = QStringLiteral("https://front1.test");
const QString front2 = QStringLiteral("https://front2.test:8443");

// The request counts as sent unless stated otherwise, which is the cautious case for a POST.
ScriptedClient::Outcome fails(QNetworkReply::NetworkError code, bool requestSent = true)
{
    return {0, code, {}, requestSent};
}

HttpRequest requestTo(const QString &url, QByteArray method = "GET")
{
    HttpRequest request;
    request.method = std::move(method);
    request.url = QUrl(url);
    request.headers = {{"Authorization", "Bearer secret"}, {"Content-Type", "application/json"}};
    request.body = method == "GET" ? QByteArray() : QByteArray(R"({"a":1})");
    return request;
}

} // namespace

class TstFailoverHttpClient final : public QObject
{
    Q_OBJECT

private slots:
    void dedupe_data();
    void dedupe();
    void attemptOrder_data();
    void attemptOrder();
    void rebuildCarriesPathQueryHeadersAndBody();
    void rebuildLeavesForeignUrlsAlone();
    void rebuildMatchesABaseWrittenInAnotherCase();
    void singleBasePassesThrough();
    void statusIsAnAnswerAndFrontBecomesPreferred();
    void preferredFrontFailsBackToPrimary();
    void everyBaseFailsRaisesTheLastError();
    void nonTransportErrorIsNotFailedOver();
    void postRepeatsOnlyWhenUndelivered_data();
    void postRepeatsOnlyWhenUndelivered();
    void redirectsStayOnTheOrigin_data();
    void redirectsStayOnTheOrigin();
};

void TstFailoverHttpClient::dedupe_data()
{
    QTest::addColumn<QStringList>("input");
    QTest::addColumn<QStringList>("bases");
    QTest::newRow("trim, drop blanks")
        << QStringList{u" a "_qs, u""_qs, u"  "_qs, u"b"_qs} << QStringList{u"a"_qs, u"b"_qs};
    // The entries are trimmed before they are compared, so " a" is a repetition of "a" and is
    // dropped, and the order of first appearance is kept.
    QTest::newRow("first occurrence wins")
        << QStringList{u"a"_qs, u"b"_qs, u" a"_qs, u"c"_qs, u"b"_qs}
        << QStringList{u"a"_qs, u"b"_qs, u"c"_qs};
    // Bases are compared as text here, although host names ignore case; the two spellings remain
    // two entries.
    QTest::newRow("case-sensitive") << QStringList{u"https://A"_qs, u"https://a"_qs}
                                    << QStringList{u"https://A"_qs, u"https://a"_qs};
    QTest::newRow("empty") << QStringList{} << QStringList{};
}

void TstFailoverHttpClient::dedupe()
{
    QFETCH(QStringList, input);
    QFETCH(QStringList, bases);
    QCOMPARE(FailoverHttpClient::_dedupe(input), bases);
}

void TstFailoverHttpClient::attemptOrder_data()
{
    QTest::addColumn<int>("preferred");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("order");
    QTest::newRow("primary preferred") << 0 << 3 << QList<int>{0, 1, 2};
    QTest::newRow("last preferred") << 2 << 3 << QList<int>{2, 0, 1};
    // The preferred base comes first and the others follow by ascending index. This row tells that
    // rule from a rotation, which would give 1, 2, 0; with the last base preferred both give 2, 0,
    // 1.
    QTest::newRow("middle preferred") << 1 << 3 << QList<int>{1, 0, 2};
    QTest::newRow("two bases") << 1 << 2 << QList<int>{1, 0};
    // With no bases there is nothing to try, and the preferred index 0 must not appear in the
    // order.
    QTest::newRow("none") << 0 << 0 << QList<int>{};
}

void TstFailoverHttpClient::attemptOrder()
{
    QFETCH(int, preferred);
    QFETCH(int, count);
    QFETCH(QList<int>, order);
    QCOMPARE(FailoverHttpClient::attemptOrder(preferred, count), order);
}

void TstFailoverHttpClient::rebuildCarriesPathQueryHeadersAndBody()
{
    FailoverHttpClient client({front1, front2}, std::make_shared<ScriptedClient>(), primary);
    const HttpRequest original =
        requestTo(primary + u"/v1/auth/qr/poll?nonce=a+b%2Fc#frag"_qs, "POST");
    // Index 0 is the primary and the fronts follow in the order given, so 2 means front2.
    const HttpRequest copy = client._rebuild(original, 2);
    // The query has to survive byte for byte: a plus sign that is decoded or a %2F turned into a
    // slash would change the nonce that the server receives.
    QCOMPARE(copy.url.toString(QUrl::FullyEncoded),
             u"https://front2.test:8443/v1/auth/qr/poll?nonce=a+b%2Fc#frag"_qs);
    QCOMPARE(copy.method, QByteArray("POST"));
    QCOMPARE(copy.headers, original.headers);
    QCOMPARE(copy.body, original.body);
    QCOMPARE(client._rebuild(original, 0).url, original.url);
}

void TstFailoverHttpClient::rebuildLeavesForeignUrlsAlone()
{
    FailoverHttpClient client({front1}, std::make_shared<ScriptedClient>(), primary);
    const HttpRequest original = requestTo(u"https://elsewhere.test/v1/me"_qs);
    // A URL that does not begin with the primary base has no part that could be exchanged, so it
    // is returned unchanged even for the index of a front.
    QCOMPARE(client._rebuild(original, 1).url, original.url);
}

void TstFailoverHttpClient::rebuildMatchesABaseWrittenInAnotherCase()
{
    // The request URL comes out of QUrl with its host lower-cased; the base text as configured.
    const QString shouting = u"https://Primary.TEST/api"_qs;
    auto inner = std::make_shared<ScriptedClient>();
    inner->byPrefix.insert(u"https://primary.test"_qs,
                           fails(QNetworkReply::ConnectionRefusedError));
    FailoverHttpClient client({front1}, inner, shouting);
    QCOMPARE(awaitTask(client.send(requestTo(shouting + u"/v1/me?x=1"_qs))).status(), 200);
    // The second entry shows that the base was recognised despite its spelling: /api is gone and
    // only /v1/me?x=1 was moved to the front.
    QCOMPARE(inner->sentUrls(),
             QStringList({u"https://primary.test/api/v1/me?x=1"_qs, front1 + u"/v1/me?x=1"_qs}));
}

void TstFailoverHttpClient::singleBasePassesThrough()
{
    auto inner = std::make_shared<ScriptedClient>();
    inner->byPrefix.insert(primary, fails(QNetworkReply::ConnectionRefusedError));
    // A front equal to the primary after trimming leaves one base.
    FailoverHttpClient client({u"  "_qs + primary + u" "_qs, u" "_qs}, inner, primary);
    QCOMPARE(client.bases(), QStringList{primary});
    // With a single base there is nowhere to move on to, so the error reaches the caller after one
    // attempt.
    QVERIFY_THROWS_EXCEPTION(HttpClientError,
                             awaitTask(client.send(requestTo(primary + u"/v1/me"_qs))));
    QCOMPARE(inner->sentUrls(), QStringList{primary + u"/v1/me"_qs});
}

void TstFailoverHttpClient::statusIsAnAnswerAndFrontBecomesPreferred()
{
    auto inner = std::make_shared<ScriptedClient>();
    inner->byPrefix.insert(primary, fails(QNetworkReply::ConnectionRefusedError));
    // Any HTTP status proves that the base was reached. The 503 is therefore handed to the caller,
    // front2 is not tried, and front1 becomes preferred in spite of the error status.
    inner->byPrefix.insert(front1, {503, QNetworkReply::NoError, {}});
    FailoverHttpClient client({front1, front2}, inner, primary);

    HttpResponse response = awaitTask(client.send(requestTo(primary + u"/v1/me"_qs)));
    QCOMPARE(response.status(), 503);
    QCOMPARE(inner->sentUrls(), (QStringList{primary + u"/v1/me"_qs, front1 + u"/v1/me"_qs}));
    QCOMPARE(client.preferred(), 1);

    // The next request starts at the front that answered.
    inner->sent.clear();
    awaitTask(client.send(requestTo(primary + u"/v1/locations"_qs)));
    QCOMPARE(inner->sentUrls(), QStringList{front1 + u"/v1/locations"_qs});
}

void TstFailoverHttpClient::preferredFrontFailsBackToPrimary()
{
    auto inner = std::make_shared<ScriptedClient>();
    inner->byPrefix.insert(primary, fails(QNetworkReply::ConnectionRefusedError));
    FailoverHttpClient client({front1, front2}, inner, primary);
    // The first request only brings the client into the state under test, with the front
    // preferred.
    awaitTask(client.send(requestTo(primary + u"/v1/me"_qs)));
    QCOMPARE(client.preferred(), 1);

    // Inserting under an existing key replaces its outcome, so from here on the primary works and
    // the front fails.
    inner->byPrefix.insert(primary, {200, QNetworkReply::NoError, {}});
    inner->byPrefix.insert(front1, fails(QNetworkReply::SslHandshakeFailedError));
    inner->sent.clear();
    awaitTask(client.send(requestTo(primary + u"/v1/me"_qs)));
    // The request still names the primary, yet the preferred front is tried first. Only after its
    // failure does the primary get its turn, and by answering it becomes preferred again.
    QCOMPARE(inner->sentUrls(), (QStringList{front1 + u"/v1/me"_qs, primary + u"/v1/me"_qs}));
    QCOMPARE(client.preferred(), 0);
}

void TstFailoverHttpClient::everyBaseFailsRaisesTheLastError()
{
    auto inner = std::make_shared<ScriptedClient>();
    inner->byPrefix.insert(primary, fails(QNetworkReply::TimeoutError));
    inner->byPrefix.insert(front1, fails(QNetworkReply::ConnectionRefusedError));
    FailoverHttpClient client({front1}, inner, primary);
    try {
        awaitTask(client.send(requestTo(primary + u"/v1/me"_qs)));
        QFAIL("expected a failure");
    } catch (const HttpClientError &error) {
        // The two bases fail with different codes, so code and host show that the error of the
        // last attempt is raised and not that of the first.
        QCOMPARE(error.code(), QNetworkReply::ConnectionRefusedError);
        QCOMPARE(error.url().host(), u"front1.test"_qs);
    }
    // No base answered, so the preference stays where it was.
    QCOMPARE(client.preferred(), 0);
}

void TstFailoverHttpClient::nonTransportErrorIsNotFailedOver()
{
    class Broken final : public HttpClient
    {
    public:
        int calls = 0;
        QCoro::Task<HttpResponse> send(HttpRequest) override
        {
            ++calls;
            // The co_return below is never reached, but it makes the function a coroutine; the
            // exception is therefore delivered through the task like any other failure.
            throw std::logic_error("bug");
            co_return HttpResponse();
        }
    };
    auto inner = std::make_shared<Broken>();
    FailoverHttpClient client({front1, front2}, inner, primary);
    QVERIFY_THROWS_EXCEPTION(std::logic_error,
                             awaitTask(client.send(requestTo(primary + u"/v1/me"_qs))));
    // Only transport errors lead to another attempt. An exception of a different type is passed on
    // at once, so two unused fronts remain and the count is 1.
    QCOMPARE(inner->calls, 1);
    QCOMPARE(client.preferred(), 0);
}

void TstFailoverHttpClient::postRepeatsOnlyWhenUndelivered_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<bool>("repeated");
    // In the first three rows the failure happens before a request can be delivered: no
    // connection, no address or no TLS session. Repeating a POST is then harmless even though the
    // request is marked as sent.
    QTest::newRow("refused") << int(QNetworkReply::ConnectionRefusedError) << true << true;
    QTest::newRow("no such host") << int(QNetworkReply::HostNotFoundError) << true << true;
    QTest::newRow("tls handshake") << int(QNetworkReply::SslHandshakeFailedError) << true << true;
    // After a timeout, a closed connection or an unknown error the server may have received the
    // request, so a POST is not repeated.
    QTest::newRow("timed out") << int(QNetworkReply::TimeoutError) << true << false;
    QTest::newRow("closed") << int(QNetworkReply::RemoteHostClosedError) << true << false;
    QTest::newRow("unknown") << int(QNetworkReply::UnknownNetworkError) << true << false;
    // Whatever the kind, a request that never went out reached nobody.
    QTest::newRow("reset before sending")
        << int(QNetworkReply::RemoteHostClosedError) << false << true;
    QTest::newRow("unknown before sending")
        << int(QNetworkReply::UnknownNetworkError) << false << true;
}

void TstFailoverHttpClient::postRepeatsOnlyWhenUndelivered()
{
    QFETCH(int, code);
    QFETCH(bool, sent);
    QFETCH(bool, repeated);
    auto inner = std::make_shared<ScriptedClient>();
    inner->byPrefix.insert(primary, fails(QNetworkReply::NetworkError(code), sent));
    FailoverHttpClient client({front1}, inner, primary);

    // A POST may already have been acted on unless the failure proves otherwise.
    const HttpRequest post = requestTo(primary + u"/v1/me/promo/redeem"_qs, "POST");
    if (repeated) {
        QCOMPARE(awaitTask(client.send(post)).status(), 200);
        // Two attempts: the one refused at the primary and the one answered by the front, which
        // has no entry and therefore returns 200.
        QCOMPARE(inner->sent.size(), 2);
    } else {
        QVERIFY_THROWS_EXCEPTION(HttpClientError, awaitTask(client.send(post)));
        QCOMPARE(inner->sent.size(), 1);
    }

    // Allowed explicitly, or a GET: every transport failure moves on.
    for (const bool get : {false, true}) {
        // A new client starts at the primary again. The one above may already prefer the front,
        // and it would then reach it in a single attempt instead of the two counted below.
        FailoverHttpClient fresh({front1}, inner, primary);
        inner->sent.clear();
        const int status =
            get ? awaitTask(fresh.send(requestTo(primary + u"/v1/me"_qs))).status()
                : awaitTask(fresh.send(post, FailoverHttpClient::Repeat::Allowed)).status();
        QCOMPARE(status, 200);
        QCOMPARE(inner->sent.size(), 2);
    }
}

void TstFailoverHttpClient::redirectsStayOnTheOrigin_data()
{
    QTest::addColumn<QByteArray>("location");
    QTest::addColumn<bool>("followed");
    QTest::newRow("same origin, relative") << QByteArray("/v1/moved") << true;
    // The primary refuses in this test, so the answer that redirects comes from front1 and that is
    // the origin to compare with. Scheme, host and port must all match; 444 in the last row
    // differs from the default 443.
    QTest::newRow("same origin, absolute") << QByteArray("https://front1.test/v1/moved") << true;
    QTest::newRow("other host") << QByteArray("https://evil.test/v1/moved") << false;
    QTest::newRow("https to http") << QByteArray("http://front1.test/v1/moved") << false;
    QTest::newRow("other port") << QByteArray("https://front1.test:444/v1/moved") << false;
}

void TstFailoverHttpClient::redirectsStayOnTheOrigin()
{
    QFETCH(QByteArray, location);
    QFETCH(bool, followed);
    auto inner = std::make_shared<ScriptedClient>();
    inner->byPrefix.insert(primary, fails(QNetworkReply::ConnectionRefusedError));
    // Only this exact URL redirects. The target /v1/moved has no entry and answers 200, so
    // following the redirect ends after one step.
    inner->byUrl.insert(front1 + u"/v1/me"_qs, {302, QNetworkReply::NoError, location});
    FailoverHttpClient client({front1}, inner, primary);

    HttpResponse response = awaitTask(client.send(requestTo(primary + u"/v1/me"_qs)));
    QCOMPARE(response.status(), followed ? 200 : 302);
    // Three requests are the refused primary, the redirect at the front and its target. If the
    // redirect is not followed, the third is missing and the caller gets the 302 itself.
    QCOMPARE(inner->sent.size(), followed ? 3 : 2);
    if (followed) {
        QCOMPARE(inner->sent.last().url.toString(), front1 + u"/v1/moved"_qs);
        // The followed request still carries the bearer token, so going on to a different origin
        // would hand the token to that server.
        QCOMPARE(inner->sent.last().header("Authorization"), QByteArray("Bearer secret"));
    }
}

QTEST_GUILESS_MAIN(TstFailoverHttpClient)
#include "tst_failover_http_client.moc"
