/*
 * Starts a control plane simulator inside the test process and talks to it over real loopback
 * connections, checking its answers, sessions, event streams, injected faults and journal. init
 * gives each test a fresh simulator with one email account. From there a test usually signs in for
 * a token, makes requests through send and reads the Answer, often next to the simulator's own
 * state, which it can read and change directly through m_sim. The event stream tests hold a reply
 * of their own instead, because a stream does not finish by itself.
 */
#include "control_plane_sim.h"
#include "sim_request.h"

#ifdef TAVRIN_SIM_HAVE_CONFIG_SIGNING
#include "config_signing.h"
#endif

#include <QEventLoop>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <nlohmann/json.hpp>

using nlohmann::ordered_json;

namespace {

// What came back for one request. status stays 0 when no HTTP status line arrived, as after a
// refused or reset connection, which is how a test tells a broken transport from an error status.
struct Answer
{
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QList<QNetworkReply::RawHeaderPair> headers;
    qint64 elapsedMs = 0;

    // Parses without exceptions: an empty or broken body gives a discarded value, which
    // faultsAreObservable tests for, so a bad answer cannot throw out of a test.
    ordered_json json() const { return ordered_json::parse(body.toStdString(), nullptr, false); }
    // Header names are compared without regard to case, as HTTP requires. The first match wins,
    // and a missing header gives an empty value.
    QByteArray header(const QByteArray &name) const
    {
        for (const auto &h : headers) {
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return h.second;
        }
        return {};
    }
};

// The device every sign-in uses unless a test passes another one. The id is fixed, so signing in
// repeatedly counts as one device and not as several.
const ordered_json identity{{"device_label", "Windows"},
                            {"device_id", "11111111-2222-4333-8444-555555555555"},
                            {"platform", "linux"},
                            {"hw_id_kind", "cookie"}};

// Returns body with the members of id added. The body is taken by value, so the caller's object is
// left alone.
ordered_json withIdentity(ordered_json body, const ordered_json &id = identity)
{
    // On a clash the member from id wins: a body with device_label "Desk" leaves here with
    // "Windows".
    for (auto it = id.begin(); it != id.end(); ++it)
        body[it.key()] = it.value();
    return body;
}

} // namespace

class TestControlPlaneSim : public QObject
{
    Q_OBJECT

private:
    // Sends one request and blocks in a local event loop until it finishes or limitMs has passed,
    // so the tests read as straight-line code. A null body sends no payload at all, while
    // ordered_json::object() sends "{}". An empty token leaves the Authorization header out, and
    // extra headers are set after it.
    Answer send(const QByteArray &method, const QString &url, const ordered_json &body = nullptr,
                const QString &token = {}, QList<QPair<QByteArray, QByteArray>> extra = {},
                int limitMs = 5000)
    {
        QNetworkRequest request{QUrl(url)};
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/json"));
        if (!token.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        for (const auto &h : extra)
            request.setRawHeader(h.first, h.second);
        // Null except in the TLS test, so other requests keep the network manager's default
        // settings.
        if (!m_ssl.isNull())
            request.setSslConfiguration(m_ssl);
        const QByteArray payload =
            body.is_null() ? QByteArray() : QByteArray::fromStdString(body.dump());
        QElapsedTimer timer;
        timer.start();
        QNetworkReply *reply = m_nam.sendCustomRequest(request, method, payload);
        QEventLoop loop;
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // The loop is the timer's context object, so a request that ends early takes the pending
        // timeout with it when the loop is destroyed.
        QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
        loop.exec();
        Answer a;
        a.elapsedMs = timer.elapsed();
        // Without a status line the attribute is an invalid variant, and toInt turns that into 0.
        a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // A reply that ran into the limit is still running and has no error of its own yet, so the
        // timeout has to be reported here.
        a.error = reply->isFinished() ? reply->error() : QNetworkReply::TimeoutError;
        // Body and headers are taken before abort, which closes the reply. For a finished reply
        // abort changes nothing; for one that timed out it ends the transfer.
        a.body = reply->readAll();
        a.headers = reply->rawHeaderPairs();
        reply->abort();
        reply->deleteLater();
        return a;
    }

    // The primary's base URL already ends in "/api", so path starts at "/v1".
    QString api(const QString &path) const { return m_sim->primaryBaseUrl() + path; }

    // Signs in as the account made by init, on the primary when base is empty. Any status but 200
    // gives a null value, so callers can test is_object before reading members.
    ordered_json signIn(const QString &base = {})
    {
        const Answer a = send("POST",
                              (base.isEmpty() ? m_sim->primaryBaseUrl() : base) +
                                  QStringLiteral("/v1/auth/login"),
                              withIdentity({{"email", "ann@example.test"},
                                            {"password", "correct horse"},
                                            {"language", "en"}}));
        return a.status == 200 ? a.json() : ordered_json();
    }

    // Signs in anew on each call and returns just the access token, or an empty string when the
    // sign-in fails. A test that also needs the refresh token calls signIn.
    QString accessToken()
    {
        const ordered_json s = signIn();
        return s.is_object() ? QString::fromStdString(s["access_token"].get<std::string>())
                             : QString();
    }

    QNetworkAccessManager m_nam;
    std::unique_ptr<ControlPlaneSim> m_sim;
    // The account made in init, by which tests reach its state, change its configuration and count
    // its open streams.
    QString m_accountId;
    QSslConfiguration m_ssl;

private slots:
    // Qt Test runs this before each test function and again before each data row, so settings,
    // faults and sessions do not carry over from one row to the next.
    void init()
    {
        m_ssl = QSslConfiguration();
        // The manager outlives the simulators, and its cached connections lead to the previous
        // one.
        m_nam.clearConnectionCache();
        m_sim = std::make_unique<ControlPlaneSim>();
        ControlPlaneSim::Options options;
        options.fronts = 2;
        // Short enough for the event stream test to see a keep-alive well inside its 2 second
        // limit.
        options.keepAliveMs = 50;
        QVERIFY(m_sim->start(options));
        m_accountId = m_sim->addEmailAccount(QStringLiteral("ann@example.test"),
                                             QStringLiteral("correct horse"));
    }

    void cleanup()
    {
        // The client lets go of its connections before the server behind them is destroyed.
        m_nam.clearConnectionCache();
        m_sim.reset();
    }

    void servesTheApiUnderApiOnThePrimaryAndAtTheRootOfFronts()
    {
        QVERIFY(m_sim->primaryBaseUrl().endsWith(QStringLiteral("/api")));
        QCOMPARE(m_sim->frontBaseUrls().size(), 2);
        const QString token = accessToken();
        QVERIFY(!token.isEmpty());
        // The token was issued on the primary and is accepted on the second front, so the
        // listeners share one set of sessions.
        const Answer viaFront =
            send("GET", m_sim->frontBaseUrls()[1] + QStringLiteral("/v1/me"), nullptr, token);
        QCOMPARE(viaFront.status, 200);
        QVERIFY(viaFront.json()["email"] == "ann@example.test");
        // The primary answers only below its prefix.
        QCOMPARE(send("GET", m_sim->primaryBaseUrl().chopped(4) + QStringLiteral("/v1/me"), nullptr,
                      token)
                     .status,
                 404);
    }

    void signInRoundTripAndErrors()
    {
        const ordered_json session = signIn();
        QVERIFY(session["access_token"].is_string());
        QVERIFY(session["refresh_token"].is_string());
        QVERIFY(session["expires_in"] == 900);
        const Answer me = send("GET", api(QStringLiteral("/v1/me")), nullptr,
                               QString::fromStdString(session["access_token"]));
        QCOMPARE(me.status, 200);
        QVERIFY(me.json()["device_count"] == 1);
        QVERIFY(me.json()["has_password"] == true);

        const Answer wrong =
            send("POST", api(QStringLiteral("/v1/auth/login")),
                 withIdentity(
                     {{"email", "ann@example.test"}, {"password", "nope"}, {"language", "en"}}));
        QCOMPARE(wrong.status, 401);
        QVERIFY(wrong.json()["code"] == "invalid_credentials");
        // The right path without any token is refused with the same status as a wrong password.
        QCOMPARE(send("GET", api(QStringLiteral("/v1/me"))).status, 401);
    }

    void deviceLimitRefusesANewDeviceButNotAKnownOne()
    {
        // Lowered before the first sign-in, so that sign-in takes the only place there is.
        m_sim->state().account(m_accountId)->deviceLimit = 1;
        QVERIFY(!accessToken().isEmpty());
        QVERIFY(!accessToken().isEmpty()); // same device id again
        // The second identity differs in device_id alone, which pins the refusal on the id and not
        // on the label or platform.
        ordered_json other = identity;
        other["device_id"] = "another-device";
        const Answer refused = send(
            "POST", api(QStringLiteral("/v1/auth/login")),
            withIdentity({{"email", "ann@example.test"}, {"password", "correct horse"}}, other));
        QCOMPARE(refused.status, 403);
        QVERIFY(refused.json()["code"] == "device_limit_reached");
    }

    void refreshRotatesBothTokensAndSpendsTheOldOne()
    {
        const ordered_json first = signIn();
        const std::string oldRefresh = first["refresh_token"];
        const Answer rotated =
            send("POST", api(QStringLiteral("/v1/auth/refresh")), {{"refresh_token", oldRefresh}});
        QCOMPARE(rotated.status, 200);
        const ordered_json second = rotated.json();
        QVERIFY(second["refresh_token"] != first["refresh_token"]);
        QVERIFY(second["access_token"] != first["access_token"]);
        // Refreshing ends the old access token at once; it does not live on until its own expiry.
        QCOMPARE(send("GET", api(QStringLiteral("/v1/me")), nullptr,
                      QString::fromStdString(first["access_token"]))
                     .status,
                 401);
        QCOMPARE(send("GET", api(QStringLiteral("/v1/me")), nullptr,
                      QString::fromStdString(second["access_token"]))
                     .status,
                 200);
        // A refresh token can be spent once. A client that sends the old one again, for instance
        // after losing the answer, is refused and gets no second pair.
        const Answer reused =
            send("POST", api(QStringLiteral("/v1/auth/refresh")), {{"refresh_token", oldRefresh}});
        QCOMPARE(reused.status, 401);
        QVERIFY(reused.json()["code"] == "refresh_rejected");
    }

    void accessTokenExpiresAfterTheConfiguredLifetime()
    {
        QDateTime now = QDateTime::currentDateTimeUtc();
        // The simulator reads its time through this reference, so assigning to now moves its clock
        // and the test need not wait.
        m_sim->state().setClock([&now] { return now; });
        m_sim->state().settings().accessTokenTtlSec = 60;
        const ordered_json session = signIn();
        QVERIFY(session["expires_in"] == 60);
        const QString token = QString::fromStdString(session["access_token"]);
        // With a lifetime of 60 seconds, 59 is still inside it; the 2 seconds added below make 61,
        // which is past it.
        now = now.addSecs(59);
        QCOMPARE(send("GET", api(QStringLiteral("/v1/me")), nullptr, token).status, 200);
        now = now.addSecs(2);
        QCOMPARE(send("GET", api(QStringLiteral("/v1/me")), nullptr, token).status, 401);
    }

    void loginCodeIsVisibleToTestsAndSingleUse()
    {
        QCOMPARE(send("POST", api(QStringLiteral("/v1/auth/login-code/request")),
                      {{"email", "ann@example.test"}})
                     .status,
                 202);
        // Stands in for reading the mail: the test takes the code straight from the simulator.
        const QString code = m_sim->lastLoginCode(QStringLiteral("ann@example.test"));
        QCOMPARE(code.size(), 6);
        const auto verify = [&](const QString &c) {
            return send("POST", api(QStringLiteral("/v1/auth/login-code/verify")),
                        withIdentity({{"email", "ann@example.test"}, {"code", c.toStdString()}}));
        };
        QCOMPARE(verify(code).status, 200);
        // The first success used the code up, so the same six characters are now refused like a
        // wrong code.
        const Answer again = verify(code);
        QCOMPARE(again.status, 401);
        QVERIFY(again.json()["code"] == "invalid_code");
    }

    // Rows spoil one part of the proof at a time, so each refusal code can be tied to its cause.
    // The valid row has no code, because a success carries none.
    void signupProofIsChecked_data()
    {
        QTest::addColumn<bool>("goodNonce");
        QTest::addColumn<bool>("goodToken");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::newRow("valid") << true << true << 201 << QString();
        QTest::newRow("unknown nonce")
            << false << true << 403 << QStringLiteral("signup_proof_nonce_invalid");
        QTest::newRow("wrong digest")
            << true << false << 403 << QStringLiteral("signup_proof_invalid");
    }

    void signupProofIsChecked()
    {
        QFETCH(bool, goodNonce);
        QFETCH(bool, goodToken);
        QFETCH(int, status);
        QFETCH(QString, code);
        const Answer challenge =
            send("POST", api(QStringLiteral("/v1/auth/challenge")), ordered_json::object());
        QCOMPARE(challenge.status, 200);
        // The made-up nonce is still signed correctly below, so the one thing wrong with that
        // proof is that the simulator never issued the nonce.
        const QString nonce = goodNonce ? QString::fromStdString(challenge.json()["nonce"])
                                        : QStringLiteral("made-up");
        const QByteArray key = m_sim->state().settings().signupProofKey;
        QCOMPARE(key.size(), 32);
        // The proof is the HMAC-SHA-256 of the nonce's text under the 32-byte key, sent as 64 hex
        // digits.
        QByteArray proof =
            QMessageAuthenticationCode::hash(nonce.toUtf8(), key, QCryptographicHash::Sha256)
                .toHex();
        // Changes the first digit to another valid one: '0' becomes '1' and anything else becomes
        // '0'. The proof keeps its length and stays hex, so it fails on its value and not on its
        // form.
        if (!goodToken)
            proof[0] = proof[0] == '0' ? '1' : '0';
        // The proof travels as extra identity members, so withIdentity puts it into the body along
        // with the device's own.
        ordered_json proven = identity;
        proven["attestation_provider"] = "hmac_build";
        proven["attestation_token"] = proof.toStdString();
        proven["attestation_nonce"] = nonce.toStdString();
        const Answer signup = send("POST", api(QStringLiteral("/v1/auth/passphrase/signup")),
                                   withIdentity({{"passphrase", ""},
                                                 {"device_label", "Windows"},
                                                 {"language", "en"},
                                                 {"referral_code", ""}},
                                                proven));
        QCOMPARE(signup.status, status);
        if (status == 201) {
            const ordered_json result = signup.json();
            QVERIFY(result["trial"]["granted"] == true);
            QCOMPARE(result["account_number"].get<std::string>().size(), 9u);
            // Signing in with the number and passphrase from the answer shows that the account was
            // really created under them.
            const Answer login = send("POST", api(QStringLiteral("/v1/auth/passphrase/login")),
                                      withIdentity({{"account_number", result["account_number"]},
                                                    {"passphrase", result["passphrase"]},
                                                    {"language", "en"}}));
            QCOMPARE(login.status, 200);
        } else {
            QCOMPARE(QString::fromStdString(signup.json()["code"]), code);
        }
    }

    void formEncodedQueryValuesAreDecoded()
    {
        SimRequest request;
        // A plus means a space and %2B means a plus, so pluses have to be replaced before
        // percent-decoding. The other way round, a%2Bb would first become a+b and then "a b".
        request.query = QStringLiteral("city=New+York&nonce=a%2Bb%2Fc&server_id=x%20y");
        QCOMPARE(request.queryItem(QStringLiteral("city")), QStringLiteral("New York"));
        QCOMPARE(request.queryItem(QStringLiteral("nonce")), QStringLiteral("a+b/c"));
        QCOMPARE(request.queryItem(QStringLiteral("server_id")), QStringLiteral("x y"));
    }

    void configIsServedWithEntityTagAnd304()
    {
        const QString token = accessToken();
        const Answer first = send("GET", api(QStringLiteral("/v1/me/config")), nullptr, token);
        QCOMPARE(first.status, 200);
        const QByteArray etag = first.header("ETag");
        // An entity tag includes its quotes, and the test sends it back unchanged in
        // If-None-Match.
        QVERIFY(etag.startsWith('"') && etag.endsWith('"'));
        const ordered_json config = first.json();
        QVERIFY(!config["nodes"].empty());
        QVERIFY(config["tunnel"]["psk"].is_string());
        // Every served node is a real loopback listener matching the location tree.
        QStringList hosts;
        // Each server is stored as one "id=host" text, so the check below passes only if a single
        // server has both the node's id and its host. Looking them up separately would accept the
        // id of one and the host of another.
        for (const char *path : {"/v1/locations", "/v1/me/locations"}) {
            const ordered_json locations =
                send("GET", api(QString::fromLatin1(path)), nullptr, token).json();
            for (const auto &c : locations["countries"])
                for (const auto &city : c["cities"])
                    for (const auto &server : city["servers"])
                        hosts << QString::fromStdString(server["id"].get<std::string>() + "=" +
                                                        server["host"].get<std::string>());
        }
        for (const auto &node : config["nodes"])
            QVERIFY(hosts.contains(QString::fromStdString(node["id"].get<std::string>() + "=" +
                                                          node["host"].get<std::string>())));

        // The tag still names the current configuration, so the answer is a bare 304 and the
        // client keeps the copy it has.
        const Answer same = send("GET", api(QStringLiteral("/v1/me/config")), nullptr, token,
                                 {{"If-None-Match", etag}});
        QCOMPARE(same.status, 304);
        QVERIFY(same.body.isEmpty());

        m_sim->changeConfig(m_accountId);
        // Sends the old tag again after the change. A 200 with another tag shows that the tag
        // follows the content and that a client with a stale copy gets the new one.
        const Answer changed = send("GET", api(QStringLiteral("/v1/me/config")), nullptr, token,
                                    {{"If-None-Match", etag}});
        QCOMPARE(changed.status, 200);
        QVERIFY(changed.header("ETag") != etag);
        QVERIFY(changed.json()["issued_at"] != config["issued_at"]);

        const ordered_json germany =
            send("GET", api(QStringLiteral("/v1/me/config?country=DE")), nullptr, token).json();
        // The count is checked as well as the region, since the loop below would also pass on an
        // empty list.
        QCOMPARE(germany["nodes"].size(), 2u);
        for (const auto &node : germany["nodes"])
            QVERIFY(node["region"] == "DE");
    }

    void configSignatureVerifies()
    {
#ifndef TAVRIN_SIM_HAVE_CONFIG_SIGNING
        // Without the helper neither the key derivation nor the verification can be compiled, so
        // the test reports itself as skipped.
        QSKIP("the configuration signing helper is not built");
#else
        const Answer answer =
            send("GET", api(QStringLiteral("/v1/me/config")), nullptr, accessToken());
        QCOMPARE(answer.status, 200);
        QVERIFY(answer.json()["signature"].is_string());
        // The key is derived from the simulator's own signing seed, so it belongs to the signature
        // being checked.
        const std::string key =
            ConfigSigning::publicKeyForSeed(m_sim->state().settings().configSigningSeed).value();
        // verifyConfig returns an empty text on success and otherwise the reason. Comparing it as
        // a QString prints that reason when the test fails.
        QCOMPARE(
            QString::fromStdString(ConfigSigning::verifyConfig(answer.body.toStdString(), key)),
            QString());
        // Re-encoding with another member order still verifies; a changed value does not.
        ordered_json doc = answer.json();
        // QJsonObject keeps its keys sorted, so this round trip changes the member order and
        // spacing but no value. The signature therefore has to cover a canonical form and not the
        // bytes as sent.
        const QByteArray reordered = QJsonDocument::fromJson(answer.body).toJson();
        QCOMPARE(QString::fromStdString(ConfigSigning::verifyConfig(reordered.toStdString(), key)),
                 QString());
        doc["plan"] = "free";
        QVERIFY(!ConfigSigning::verifyConfig(doc.dump(), key).empty());
#endif
    }

    void eventStreamHeadArrivesAtOnceAndEventsFollowChanges()
    {
        const QString token = accessToken();
        QNetworkRequest request{QUrl(api(QStringLiteral("/v1/me/config/stream")))};
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        request.setRawHeader("Accept", "text/event-stream");
        request.setRawHeader("Cache-Control", "no-cache");
        // Not made through send, which waits for the reply to finish and would sit on an open
        // stream until its time limit.
        std::unique_ptr<QNetworkReply> reply(m_nam.get(request));
        // metaDataChanged marks the arrival of the head. Nothing has been pushed yet, so the wait
        // shows that the head is sent without holding it back for the first event.
        QSignalSpy head(reply.get(), &QNetworkReply::metaDataChanged);
        QVERIFY(head.wait(2000));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QCOMPARE(reply->rawHeader("Content-Type"), QByteArray("text/event-stream"));
        QTRY_COMPARE(m_sim->openStreamCount(m_accountId), 1);

        // Text is collected across reads, because one event may arrive in several pieces and
        // several events in one.
        QByteArray seen;
        connect(reply.get(), &QNetworkReply::readyRead, this, [&] { seen += reply->readAll(); });
        QTRY_VERIFY_WITH_TIMEOUT(seen.contains(": keep-alive"), 2000);
        m_sim->changeConfig(m_accountId);
        QTRY_VERIFY_WITH_TIMEOUT(seen.contains("event: config_changed\n"), 2000);
        m_sim->pushEvent(m_accountId, QStringLiteral("sync"));
        QTRY_VERIFY_WITH_TIMEOUT(seen.contains("event: sync\n"), 2000);
        // Events do not end the stream; it stays open until the client lets go.
        QVERIFY(!reply->isFinished());
        reply->abort();
    }

    // Lists what a client sees for each fault. A status of 0 means the connection ended before any
    // head. validJson is false for the 503 row because its body is plain text, and for the cut
    // connections because the body is empty or incomplete.
    void faultsAreObservable_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("expectedStatus");
        QTest::addColumn<bool>("transportError");
        QTest::addColumn<bool>("validJson");
        QTest::newRow("close") << int(SimFault::Kind::Close) << 0 << true << false;
        QTest::newRow("reset") << int(SimFault::Kind::Reset) << 0 << true << false;
        QTest::newRow("503") << int(SimFault::Kind::Status) << 503 << false << false;
        QTest::newRow("401") << int(SimFault::Kind::Unauthorized) << 401 << false << true;
        QTest::newRow("malformed") << int(SimFault::Kind::Malformed) << 200 << false << false;
        QTest::newRow("wrong types") << int(SimFault::Kind::WrongTypes) << 200 << false << true;
        QTest::newRow("slow head") << int(SimFault::Kind::SlowHead) << 200 << false << true;
        QTest::newRow("drop mid-body") << int(SimFault::Kind::StreamDrop) << 200 << true << false;
    }

    void faultsAreObservable()
    {
        QFETCH(int, kind);
        QFETCH(int, expectedStatus);
        QFETCH(bool, transportError);
        QFETCH(bool, validJson);
        const QString token = accessToken();
        // One fault object serves all rows: status and body are there for the 503 row, and the
        // delay is what the slow head is measured by.
        SimFault fault;
        fault.kind = SimFault::Kind(kind);
        fault.method = "GET";
        fault.path = QStringLiteral("/v1/me");
        // For ever: the network layer silently resends a GET whose reused connection drops.
        fault.times = -1;
        fault.delayMs = 150;
        fault.status = 503;
        fault.body = "upstream down";
        m_sim->addFault(fault);
        const Answer faulty = send("GET", api(QStringLiteral("/v1/me")), nullptr, token);
        QCOMPARE(faulty.status, expectedStatus);
        // Qt numbers its connection and proxy errors below ContentAccessDenied and the errors made
        // from HTTP statuses from there on. A 401 or 503 therefore does not count as a failed
        // transport, though error() is set for both.
        const bool failed = faulty.error != QNetworkReply::NoError &&
                            faulty.error < QNetworkReply::ContentAccessDenied;
        if (fault.kind == SimFault::Kind::StreamDrop && !failed) {
            // Under load Qt sometimes ends a reset reply without an error; the cut is then
            // visible as a body shorter than its announced length.
            qsizetype announced = -1;
            // announced stays -1 if the header is missing, and the check below then fails, since
            // no body is shorter than that.
            for (const auto &h : faulty.headers) {
                if (h.first.compare("Content-Length", Qt::CaseInsensitive) == 0)
                    announced = h.second.toLongLong();
            }
            QVERIFY(announced > faulty.body.size());
        } else {
            QCOMPARE(failed, transportError);
        }
        const ordered_json doc = faulty.json();
        QCOMPARE(!doc.is_discarded(), validJson);
        // The body still parses; what is wrong is a member's type, here a number where the email
        // text belongs.
        if (fault.kind == SimFault::Kind::WrongTypes)
            QVERIFY(doc["email"].is_number());
        if (fault.kind == SimFault::Kind::SlowHead)
            QVERIFY(faulty.elapsedMs >= 140);
        // The fault has no limit on its uses and must be taken away by hand. The same token then
        // works again, so none of the faults, the 401 included, ended the real session.
        m_sim->clearFaults();
        QCOMPARE(send("GET", api(QStringLiteral("/v1/me")), nullptr, token).status, 200);
    }

    void faultsMatchRoutePatternAndListener()
    {
        const QString token = accessToken();
        SimFault fault;
        fault.kind = SimFault::Kind::Status;
        fault.status = 500;
        // The pattern's {id} part matches any one device id, here "x".
        fault.path = QStringLiteral("/v1/me/devices/{id}");
        // Listener 1 is the first front. The same path on the primary reaches the real handler,
        // which answers 404 because there is no device "x".
        fault.listener = 1;
        m_sim->addFault(fault);
        QCOMPARE(send("DELETE", m_sim->frontBaseUrls()[0] + QStringLiteral("/v1/me/devices/x"),
                      nullptr, token)
                     .status,
                 500);
        QCOMPARE(send("DELETE", api(QStringLiteral("/v1/me/devices/x")), nullptr, token).status,
                 404);
    }

    void listenerFaults()
    {
        // Taken once and used for all four requests, so the listener has to come back on the same
        // port after refusing connections.
        const QString front = m_sim->frontBaseUrls()[0];
        m_sim->setListenerFault(1, SimListenerFault::Refuse);
        QCOMPARE(send("POST", front + QStringLiteral("/v1/auth/challenge"), ordered_json::object())
                     .error,
                 QNetworkReply::ConnectionRefusedError);
        m_sim->setListenerFault(1, SimListenerFault::ResetOnAccept);
        const Answer reset =
            send("POST", front + QStringLiteral("/v1/auth/challenge"), ordered_json::object());
        QCOMPARE(reset.status, 0);
        // The connection opens and is then reset. The test asks for some error and no status,
        // without fixing which error Qt makes of it.
        QVERIFY(reset.error != QNetworkReply::NoError);
        m_sim->setListenerFault(1, SimListenerFault::None);
        QCOMPARE(send("POST", front + QStringLiteral("/v1/auth/challenge"), ordered_json::object())
                     .status,
                 200);
    }

    void eventStreamDropIsAResetAfterTheHead()
    {
        const QString token = accessToken();
        SimFault fault;
        fault.kind = SimFault::Kind::StreamDrop;
        fault.path = QStringLiteral("/v1/me/config/stream");
        // Keeps the head and the drop apart. finished.wait below needs the signal to come after it
        // is called, so the drop must not arrive together with the head.
        fault.delayMs = 100;
        m_sim->addFault(fault);
        QNetworkRequest request{QUrl(api(QStringLiteral("/v1/me/config/stream")))};
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        std::unique_ptr<QNetworkReply> reply(m_nam.get(request));
        QSignalSpy head(reply.get(), &QNetworkReply::metaDataChanged);
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        QVERIFY(head.wait(2000));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QVERIFY(finished.wait(2000));
        QVERIFY(reply->error() != QNetworkReply::NoError);
    }

    void journalRecordsRequests()
    {
        const QString token = accessToken();
        // Removes the sign-in's own entry, so the journal below holds the PUT alone.
        m_sim->clearJournal();
        send("PUT", m_sim->frontBaseUrls()[0] + QStringLiteral("/v1/me/policy?x=1"),
             {{"override_profile", ""}, {"disabled", true}, {"overlay", ordered_json::array()}},
             token);
        const QList<SimJournalEntry> journal = m_sim->journal();
        QCOMPARE(journal.size(), 1);
        const SimJournalEntry &e = journal[0];
        QCOMPARE(e.method, QByteArray("PUT"));
        // The journal splits the target at the question mark: "/v1/me/policy?x=1" is kept as path
        // and query.
        QCOMPARE(e.path, QStringLiteral("/v1/me/policy"));
        QCOMPARE(e.query, QStringLiteral("x=1"));
        QCOMPARE(e.listener, 1);
        QCOMPARE(e.status, 204);
        QCOMPARE(e.header("Authorization"), "Bearer " + token.toUtf8());
        // Compared byte for byte. This works because ordered_json keeps members in the order they
        // were written and dump adds no spaces.
        QCOMPARE(e.body, QByteArray(R"({"override_profile":"","disabled":true,"overlay":[]})"));
    }

    void handlingHookRunsAroundEachRequest()
    {
        const QString token = accessToken();
        m_sim->clearJournal();
        int calls = 0;
        QList<qsizetype> journaledInside;
        // The hook is handed the work as a function and has to call it, or the request is not
        // handled. The journal is counted after that call, so it includes what the call recorded.
        m_sim->setHandlingHook([&](const std::function<void()> &handle) {
            ++calls;
            handle();
            journaledInside.append(m_sim->journal().size());
        });
        QCOMPARE(send("GET", api(QStringLiteral("/v1/me")), nullptr, token).status, 200);
        // A held answer is worked out on a later turn, inside the hook again.
        SimFault hold;
        hold.kind = SimFault::Kind::SlowHead;
        hold.path = QStringLiteral("/v1/me");
        hold.times = 1;
        m_sim->addFault(hold);
        QCOMPARE(send("GET", api(QStringLiteral("/v1/me")), nullptr, token).status, 200);
        // The hook refers to locals of this test, so it is removed before they go out of scope.
        m_sim->setHandlingHook({});
        QCOMPARE(calls, 3);
        // The plain request runs the hook once, with one entry. The held one runs it on arrival,
        // which adds the second entry, and again when its answer is worked out, which adds none:
        // 1, 2, 2 over three calls.
        QCOMPARE(journaledInside, (QList<qsizetype>{1, 2, 2}));
    }

    // The valid row leaves error empty, and the test returns to its success checks there without
    // reading it.
    void promoCodesAnswerTheirStatuses_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("blank") << QStringLiteral(" ") << 400 << QStringLiteral("promo_invalid");
        QTest::newRow("unknown") << QStringLiteral("NOPE") << 404
                                 << QStringLiteral("promo_not_found");
        QTest::newRow("expired") << QStringLiteral("LASTYEAR") << 410
                                 << QStringLiteral("promo_unavailable");
        QTest::newRow("valid") << QStringLiteral("welcome30") << 200 << QString();
    }

    void promoCodesAnswerTheirStatuses()
    {
        QFETCH(QString, code);
        QFETCH(int, status);
        QFETCH(QString, error);
        const QString token = accessToken();
        const auto redeem = [&] {
            return send("POST", api(QStringLiteral("/v1/me/promo/redeem")),
                        {{"code", code.toStdString()}}, token);
        };
        const Answer first = redeem();
        QCOMPARE(first.status, status);
        // Rows that are refused end here; what follows needs a code that was accepted.
        if (status != 200) {
            QCOMPARE(QString::fromStdString(first.json()["code"]), error);
            return;
        }
        QVERIFY(first.json()["benefit_days"] == 30);
        const Answer again = redeem();
        QCOMPARE(again.status, 409);
        QVERIFY(again.json()["code"] == "promo_already_used");
        const ordered_json subs =
            send("GET", api(QStringLiteral("/v1/me/billing/subscription")), nullptr, token).json();
        // Still one entry after two attempts, so the refused repeat did not add a second
        // subscription.
        QCOMPARE(subs["subscriptions"].size(), 1u);
        QVERIFY(subs["subscriptions"][0]["provider"] == "promo");
    }

    void deletingADeviceSignsItOutAndLastMethodIsKept()
    {
        const QString token = accessToken();
        // Read while the token still works, since the device's id is needed at the end.
        const ordered_json devices =
            send("GET", api(QStringLiteral("/v1/me/devices")), nullptr, token).json();
        QCOMPARE(devices["devices"].size(), 1u);
        // The only sign-in method cannot be removed.
        const Answer detach =
            send("DELETE", api(QStringLiteral("/v1/me/auth/email")), nullptr, token);
        QCOMPARE(detach.status, 409);
        QVERIFY(detach.json()["code"] == "last_auth_method");
        // Gives the account a second way to sign in, after which the same DELETE that was refused
        // with 409 succeeds.
        const Answer passphrase = send("POST", api(QStringLiteral("/v1/me/auth/passphrase")),
                                       {{"passphrase", ""}}, token);
        QVERIFY(passphrase.json()["passphrase"].is_string());
        QCOMPARE(send("DELETE", api(QStringLiteral("/v1/me/auth/email")), nullptr, token).status,
                 204);

        const QString id = QString::fromStdString(devices["devices"][0]["id"]);
        // The account has one device, the one this token was issued to, so removing it must also
        // end the token.
        QCOMPARE(send("DELETE", api(QStringLiteral("/v1/me/devices/") + id), nullptr, token).status,
                 204);
        QCOMPARE(send("GET", api(QStringLiteral("/v1/me")), nullptr, token).status, 401);
    }

    void deletingTheAccountDropsWhatItOwned()
    {
        const QString token = accessToken();
        QCOMPARE(send("POST", api(QStringLiteral("/v1/support/tickets")),
                      {{"subject", "Slow"}, {"body", "Since Monday"}}, token)
                     .status,
                 201);
        // A ticket of another owner is put straight into the state, to show that deletion picks by
        // account and does not empty the list.
        SimTicket other;
        other.id = QStringLiteral("tkt_other");
        other.accountId = QStringLiteral("someone-else");
        m_sim->state().tickets().append(other);
        m_sim->state().dismissedAnnouncements()[m_accountId].insert(QStringLiteral("ann_1"));
        QCOMPARE(m_sim->state().tickets().size(), 2);
        const QString bob = QStringLiteral("bob@example.test");
        m_sim->addEmailAccount(bob, QStringLiteral("correct horse"));
        // The request spells the first address with a capital, while the code is read back in
        // lower case, so the simulator has to treat both spellings as one address.
        for (const char *email : {"Ann@example.test", "bob@example.test"}) {
            QCOMPARE(
                send("POST", api(QStringLiteral("/v1/auth/login-code/request")), {{"email", email}})
                    .status,
                202);
        }
        QVERIFY(!m_sim->lastLoginCode(QStringLiteral("ann@example.test")).isEmpty());

        QCOMPARE(
            send("DELETE", api(QStringLiteral("/v1/me")), {{"confirm", "DELETE"}}, token).status,
            204);
        // Two tickets before, one after, and the one left is the other owner's.
        QCOMPARE(m_sim->state().tickets().size(), 1);
        QCOMPARE(m_sim->state().tickets().first().id, other.id);
        QVERIFY(!m_sim->state().dismissedAnnouncements().contains(m_accountId));
        QVERIFY(!m_sim->state().account(m_accountId));
        // Its mail and codes go too; another account's stay.
        QVERIFY(m_sim->lastLoginCode(QStringLiteral("ann@example.test")).isEmpty());
        QVERIFY(!m_sim->lastLoginCode(bob).isEmpty());
        for (const SimState::OutboxMail &mail : m_sim->state().outbox())
            QCOMPARE(mail.email, bob);
    }

    // A QR sign-in is kept a lifetime past its expiry (its poll answers "expired"), then dropped.
    void qrSignInsLongPastExpiryAreDropped()
    {
        QDateTime now = QDateTime::currentDateTimeUtc();
        m_sim->state().setClock([&now] { return now; });
        // Times from here, with the first sign-in started at 0: it expires at 120 and may be
        // dropped from 240 on.
        m_sim->state().settings().qrTtlSec = 120;
        const auto start = [&] {
            const Answer a = send("POST", api(QStringLiteral("/v1/auth/qr/start")),
                                  withIdentity({{"device_label", "Desk"}}));
            return a.status == 200 ? QString::fromStdString(a.json()["nonce"]) : QString();
        };
        const QString first = start();
        QVERIFY(!first.isEmpty());
        const auto poll = [&](const QString &nonce) {
            return send("GET", api(QStringLiteral("/v1/auth/qr/poll?nonce=") + nonce)).status;
        };
        // At 121 the first sign-in has expired but is inside its extra lifetime. Starting another
        // one must not clear it away, and its poll still answers 410.
        now = now.addSecs(121);
        QVERIFY(!start().isEmpty());
        QCOMPARE(poll(first), 410);
        // At 241 the first is past twice its lifetime, and its nonce is now unknown, hence 404.
        now = now.addSecs(120);
        const QString third = start();
        QVERIFY(!third.isEmpty());
        QCOMPARE(poll(first), 404);
        QCOMPARE(poll(third), 202);
        // Left are the second, started at 121 and kept until about 361, and the third.
        QCOMPARE(m_sim->state().qrLogins().size(), 2);
    }

    // Every way a session ends closes that session's event stream, and only that one.
    void endingASessionEndsItsEventStream_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("sign-out") << QStringLiteral("logout");
        QTest::newRow("session revoked") << QStringLiteral("session");
        QTest::newRow("device removed") << QStringLiteral("device");
        QTest::newRow("account deleted") << QStringLiteral("account");
    }

    void endingASessionEndsItsEventStream()
    {
        QFETCH(QString, how);
        const ordered_json session = signIn();
        QVERIFY(session.is_object());
        const QString token = QString::fromStdString(session["access_token"].get<std::string>());
        QNetworkRequest request{QUrl(api(QStringLiteral("/v1/me/config/stream")))};
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        request.setRawHeader("Accept", "text/event-stream");
        std::unique_ptr<QNetworkReply> stream(m_nam.get(request));
        // The stream has to be open before the session ends, or the count of 0 at the end would
        // prove nothing.
        QTRY_COMPARE(m_sim->openStreamCount(m_accountId), 1);

        Answer ended;
        if (how == u"logout") {
            // Signing out names the session by its refresh token in the body and sends no access
            // token.
            ended = send("POST", api(QStringLiteral("/v1/auth/logout")),
                         {{"refresh_token", session["refresh_token"]}});
        } else if (how == u"session") {
            const ordered_json list =
                send("GET", api(QStringLiteral("/v1/me/sessions")), nullptr, token).json();
            // There has been one sign-in in this test, so the first entry is the session that
            // holds the stream.
            const QString id = QString::fromStdString(list["sessions"][0]["id"]);
            ended = send("DELETE", api(QStringLiteral("/v1/me/sessions/") + id), nullptr, token);
        } else if (how == u"device") {
            const ordered_json list =
                send("GET", api(QStringLiteral("/v1/me/devices")), nullptr, token).json();
            const QString id = QString::fromStdString(list["devices"][0]["id"]);
            ended = send("DELETE", api(QStringLiteral("/v1/me/devices/") + id), nullptr, token);
        } else {
            ended = send("DELETE", api(QStringLiteral("/v1/me")), {{"confirm", "DELETE"}}, token);
        }
        QCOMPARE(ended.status, 204);
        // The simulator closes the stream from its side; the test itself never aborts it.
        QTRY_VERIFY(stream->isFinished());
        QCOMPARE(m_sim->openStreamCount(m_accountId), 0);
        QCOMPARE(send("GET", api(QStringLiteral("/v1/me")), nullptr, token).status, 401);
    }

    void referralConflictsCarryTheirCode()
    {
        const QString token = accessToken();
        // A second account is needed as the owner of the code, so that the first has someone else
        // to be referred by.
        const ControlPlaneSim::PassphraseAccount other = m_sim->addPassphraseAccount();
        const std::string code =
            m_sim->state().account(other.accountId)->referralCode.toStdString();
        // The preview is asked for without a token, so it works before signing in.
        QCOMPARE(send("GET",
                      api(QStringLiteral("/v1/referrals/preview/") + QString::fromStdString(code)))
                     .status,
                 200);
        QCOMPARE(
            send("POST", api(QStringLiteral("/v1/me/referral")), {{"code", code}}, token).status,
            204);
        // The first attribution stays: even repeating the very same code is a conflict and not a
        // quiet success.
        const Answer again =
            send("POST", api(QStringLiteral("/v1/me/referral")), {{"code", code}}, token);
        QCOMPARE(again.status, 409);
        QVERIFY(again.json()["code"] == "already_attributed");
    }

    void oversizedRequestHeadIsAnsweredOnceAndClosed()
    {
        // A bare socket, because the network manager always completes the heads it sends.
        QTcpSocket socket;
        QByteArray received;
        connect(&socket, &QTcpSocket::readyRead, this, [&] { received += socket.readAll(); });
        socket.connectToHost(QHostAddress::LocalHost, QUrl(m_sim->primaryBaseUrl()).port());
        QTRY_COMPARE(socket.state(), QAbstractSocket::ConnectedState);
        // A head that never ends, well over the limit, arriving in several pieces.
        const QByteArray piece = "GET /api/v1/me HTTP/1.1\r\nX-Filler: " + QByteArray(30000, 'a');
        for (int i = 0; i < 4; ++i) {
            socket.write(piece);
            // Runs the event loop between writes, so the pieces arrive one by one and some may
            // come after the limit has already been passed.
            QTest::qWait(20);
        }
        QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::UnconnectedState, 3000);
        // Later pieces must not trigger another answer, so the count is exactly one.
        QCOMPARE(received.count("HTTP/1.1 400"), 1);
        QVERIFY(received.contains("Connection: close"));
    }

    void tlsWithTheTestCa()
    {
        m_nam.clearConnectionCache();
        // Replaces the plain simulator made by init. m_accountId still names an account of that
        // one, so this test keeps to the challenge, which needs no account.
        m_sim = std::make_unique<ControlPlaneSim>();
        ControlPlaneSim::Options options;
        options.tls = true;
        QVERIFY(m_sim->start(options));
        QVERIFY(m_sim->primaryBaseUrl().startsWith(QStringLiteral("https://127.0.0.1:")));
        QVERIFY(!ControlPlaneSim::caCertificate().isNull());

        // Without trusting the CA the handshake fails: nothing is accepted blindly.
        const Answer untrusted =
            send("POST", api(QStringLiteral("/v1/auth/challenge")), ordered_json::object());
        QCOMPARE(untrusted.error, QNetworkReply::SslHandshakeFailedError);

        m_ssl = QSslConfiguration::defaultConfiguration();
        // This replaces the whole list of authorities, so the test CA is the only one trusted, and
        // just for requests that carry m_ssl.
        m_ssl.setCaCertificates({ControlPlaneSim::caCertificate()});
        // Makes the next request open a new connection, with a handshake under the new settings.
        m_nam.clearConnectionCache();
        const Answer trusted =
            send("POST", api(QStringLiteral("/v1/auth/challenge")), ordered_json::object());
        QCOMPARE(trusted.status, 200);
        QVERIFY(trusted.json()["nonce"].is_string());
    }
};

// Runs on a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestControlPlaneSim)
#include "tst_control_plane_sim.moc"
