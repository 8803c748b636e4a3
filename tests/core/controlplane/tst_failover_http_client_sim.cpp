/*
 * Sends requests through a FailoverHttpClient to ControlPlaneSim listeners on the loopback, where
 * listener 0 is the primary and the fronts follow from 1. Before each test init() starts a plain
 * simulator with two fronts, and cleanup() destroys it; tests that need TLS start a second one of
 * their own. A test sets its faults first, sends through awaitTask, then checks the status or
 * error, the client's preferred() index and the journal, which shows the listener that received
 * each request. Time limits come from the inner client, not from the failover client.
 */
#include "control_plane_sim.h"
#include "controlplane/failover_http_client.h"
#include "net/network_http_client.h"
#include "net/user_agent.h"
#include "net/user_agent_client.h"

#include "support/await_task.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTest>

using namespace std::chrono_literals;

// The failover client over real loopback sockets of the simulated control plane.
class TstFailoverHttpClientSim final : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all tests, as the User-Agent header is later compared with
    // UserAgent::value().
    void initTestCase() { UserAgent::init(); }
    void init();
    // Dropping the simulator after each test takes its faults and journal with it, so nothing
    // carries over to the next.
    void cleanup() { m_sim.reset(); }

    void refusedPrimaryFailsOverAnd503IsAnAnswer();
    void tlsHandshakeFailureFailsOverBackToPrimary();
    void preferredFrontFailingTheHandshakeFallsBackToTrustedPrimary();
    void everyBaseTimingOutRaisesTheLastError();
    void queryIsCarriedToTheFront();
    void timedOutPostIsNotRepeated();
    void postResetBeforeItWasSentIsRepeated();

private:
    // The limit applies to each attempt. Time-out tests pass 150 ms, far below the delays of 1000
    // and 1500 ms they set in the simulator.
    std::shared_ptr<HttpClient> inner(std::chrono::milliseconds headTimeout = 2s) const
    {
        return std::make_shared<UserAgentClient>(std::make_shared<NetworkHttpClient>(),
                                                 headTimeout);
    }
    // An inner client that trusts the simulator's test certificate authority.
    static std::shared_ptr<HttpClient> trustingTestCa()
    {
        // This is a copy of the default configuration. Adding the authority here leaves clients
        // made by inner() without it, and the handshake failure test depends on that.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificate(ControlPlaneSim::caCertificate());
        return std::make_shared<UserAgentClient>(std::make_shared<NetworkHttpClient>(tls), 2s);
    }
    // Requests are always addressed to the primary of m_sim; the failover client moves them to
    // another base. Tests with their own TLS simulator must build the request themselves.
    HttpRequest get(const QString &path) const
    {
        HttpRequest request;
        request.url = QUrl(m_sim->primaryBaseUrl() + path);
        return request;
    }
    static QString unusedPort()
    {
        // Port 0 lets the system choose a free port. Once the probe is closed nothing listens
        // there, so connecting is refused.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return QString::number(probe.serverPort()); // closed again when probe goes
    }

    std::unique_ptr<ControlPlaneSim> m_sim;
};

void TstFailoverHttpClientSim::init()
{
    m_sim = std::make_unique<ControlPlaneSim>();
    ControlPlaneSim::Options options;
    // Two fronts let a test tell stopping at front 1 from going on to front 2.
    options.fronts = 2;
    QVERIFY(m_sim->start(options));
}

void TstFailoverHttpClientSim::refusedPrimaryFailsOverAnd503IsAnAnswer()
{
    m_sim->setListenerFault(0, SimListenerFault::Refuse);
    SimFault unavailable;
    unavailable.kind = SimFault::Kind::Status;
    unavailable.status = 503;
    unavailable.listener = 1;
    // Only one request gets the 503, so the second one below must see another status from the same
    // front.
    unavailable.times = 1;
    m_sim->addFault(unavailable);
    FailoverHttpClient client(m_sim->frontBaseUrls(), inner(), m_sim->primaryBaseUrl());

    HttpResponse first = awaitTask(client.send(get(u"/v1/locations"_qs)));
    QCOMPARE(first.status(), 503);
    // Even an error status counts as an answer, so the front that gave it becomes the preferred
    // base.
    QCOMPARE(client.preferred(), 1);
    // The 503 of front 1 ended the attempts: front 2 saw nothing.
    for (const auto &entry : m_sim->journal())
        QCOMPARE(entry.listener, 1);

    // Without this the first request would still be counted in the size check below.
    m_sim->clearJournal();
    HttpResponse second = awaitTask(client.send(get(u"/v1/locations"_qs)));
    QVERIFY(second.status() != 503);
    QCOMPARE(m_sim->journal().size(), 1);
    QCOMPARE(m_sim->journal().first().listener, 1);
    QCOMPARE(m_sim->journal().first().header("User-Agent"), UserAgent::value().toUtf8());
}

void TstFailoverHttpClientSim::tlsHandshakeFailureFailsOverBackToPrimary()
{
    // A TLS front whose certificate this client does not trust fails in the handshake.
    ControlPlaneSim tlsSim;
    ControlPlaneSim::Options tls;
    tls.tls = true;
    QVERIFY(tlsSim.start(tls));
    const QString tlsFront = tlsSim.frontBaseUrls().first();
    // The bases are tried as 0 the primary, 1 the unused port, 2 the TLS front. The first two are
    // refused, so a handshake error shows that the error of the last base is the one raised.
    FailoverHttpClient client({u"http://127.0.0.1:"_qs + unusedPort(), tlsFront}, inner(),
                              m_sim->primaryBaseUrl());
    m_sim->setListenerFault(0, SimListenerFault::Refuse);
    try {
        awaitTask(client.send(get(u"/v1/locations"_qs)));
        QFAIL("expected a failure");
    } catch (const HttpClientError &error) {
        QCOMPARE(error.code(), QNetworkReply::SslHandshakeFailedError);
    }
    QVERIFY(m_sim->journal().isEmpty());

    // Bring the primary back: every failure of the fronts moves on to it.
    m_sim->setListenerFault(0, SimListenerFault::None);
    HttpResponse response = awaitTask(client.send(get(u"/v1/locations"_qs)));
    // What the primary answers does not matter here, only that an HTTP response came back.
    QVERIFY(response.status() > 0);
    QCOMPARE(client.preferred(), 0);
}

void TstFailoverHttpClientSim::preferredFrontFailingTheHandshakeFallsBackToTrustedPrimary()
{
    // Both listeners speak TLS; the client trusts the test CA, so only a listener with the
    // self-signed certificate fails the handshake.
    const auto trusting = trustingTestCa();
    ControlPlaneSim tlsSim;
    ControlPlaneSim::Options options;
    options.tls = true;
    options.untrustedListeners = {0};
    QVERIFY(tlsSim.start(options));
    FailoverHttpClient client(tlsSim.frontBaseUrls(), trusting, tlsSim.primaryBaseUrl());
    HttpRequest request;
    request.url = QUrl(tlsSim.primaryBaseUrl() + u"/v1/locations"_qs);

    // The primary's certificate is refused: the front answers (401 is an answer) and is kept.
    HttpResponse first = awaitTask(client.send(request));
    QCOMPARE(first.status(), 401);
    QCOMPARE(client.preferred(), 1);
    QCOMPARE(tlsSim.journal().size(), 1);
    QCOMPARE(tlsSim.journal().first().listener, 1);

    // Same addresses, certificates swapped: the preferred front now fails the handshake.
    options.primaryPort = tlsSim.listenerPort(0);
    // The client keeps the base URLs it was built with, so the restarted simulator must listen on
    // the same two ports. They are read before start() is called again.
    options.frontPorts = {tlsSim.listenerPort(1)};
    options.untrustedListeners = {1};
    QVERIFY(tlsSim.start(options));
    tlsSim.clearJournal();
    // The client still prefers base 1, whose handshake now fails, and goes on to base 0, which now
    // has the trusted certificate.
    HttpResponse second = awaitTask(client.send(request));
    QCOMPARE(second.status(), 401);
    QCOMPARE(client.preferred(), 0);
    QCOMPARE(tlsSim.journal().size(), 1);
    QCOMPARE(tlsSim.journal().first().listener, 0);
    // The primary sees the path with /api in front, while queryIsCarriedToTheFront expects a front
    // to see it without. Failover therefore replaces the whole base, not just host and port.
    QCOMPARE(tlsSim.journal().first().rawPath, u"/api/v1/locations"_qs);
}

void TstFailoverHttpClientSim::everyBaseTimingOutRaisesTheLastError()
{
    SimFault slow;
    slow.kind = SimFault::Kind::SlowHead;
    slow.delayMs = 1500;
    m_sim->addFault(slow);
    FailoverHttpClient client({m_sim->frontBaseUrls().first()}, inner(150ms),
                              m_sim->primaryBaseUrl());
    QElapsedTimer timer;
    timer.start();
    try {
        awaitTask(client.send(get(u"/v1/me"_qs)));
        QFAIL("expected a time-out");
    } catch (const HttpClientError &error) {
        QCOMPARE(error.message(), UserAgentClient::timeoutMessage());
        // Order 0, 1: the front was tried last.
        QCOMPARE(error.url().toString(), m_sim->frontBaseUrls().first() + u"/v1/me"_qs);
    }
    // Two attempts of 150 ms take about 300 ms. Waiting for even one delayed head would take 1500
    // ms and go over the limit.
    QVERIFY(timer.elapsed() < 1400);
}

void TstFailoverHttpClientSim::queryIsCarriedToTheFront()
{
    m_sim->setListenerFault(0, SimListenerFault::Refuse);
    FailoverHttpClient client(m_sim->frontBaseUrls(), inner(), m_sim->primaryBaseUrl());
    // The query must arrive unchanged: the plus sign stays a plus and %2F is not decoded to a
    // slash.
    awaitTask(client.send(get(u"/v1/auth/qr/poll?nonce=a+b%2Fc"_qs)));
    const auto journal = m_sim->journalFor(u"/v1/auth/qr/poll"_qs);
    QCOMPARE(journal.size(), 1);
    QCOMPARE(journal.first().listener, 1);
    QCOMPARE(journal.first().rawPath, u"/v1/auth/qr/poll"_qs);
    QCOMPARE(journal.first().query, u"nonce=a+b%2Fc"_qs);
}

void TstFailoverHttpClientSim::timedOutPostIsNotRepeated()
{
    SimFault slow;
    slow.kind = SimFault::Kind::SlowHead;
    slow.delayMs = 1000;
    // Only the primary is slow. A repeated POST would reach a prompt front and show up in the
    // journal.
    slow.listener = 0;
    m_sim->addFault(slow);
    FailoverHttpClient client(m_sim->frontBaseUrls(), inner(150ms), m_sim->primaryBaseUrl());
    HttpRequest post = get(u"/v1/me/promo/redeem"_qs);
    post.method = "POST";
    post.body = R"({"code":"WELCOME30"})";
    // After a time-out the server may already have acted on the POST, so repeating it could redeem
    // the code twice. The error goes to the caller instead.
    QVERIFY_THROWS_EXCEPTION(HttpClientError, awaitTask(client.send(post)));
    // Gives a wrongly started second attempt time to reach the journal before the entries are
    // counted.
    QTest::qWait(50);
    const auto journal = m_sim->journalFor(u"/v1/me/promo/redeem"_qs);
    QCOMPARE(journal.size(), 1);
    QCOMPARE(journal.first().listener, 0);
}

void TstFailoverHttpClientSim::postResetBeforeItWasSentIsRepeated()
{
    // A reset during the TLS handshake: the connection broke before the request went out.
    const auto trusting = trustingTestCa();
    ControlPlaneSim tlsSim;
    ControlPlaneSim::Options options;
    options.tls = true;
    QVERIFY(tlsSim.start(options));
    // With TLS on, a reset at accept comes before any HTTP byte is sent, so repeating even a POST
    // cannot run it twice.
    tlsSim.setListenerFault(0, SimListenerFault::ResetOnAccept);
    FailoverHttpClient client(tlsSim.frontBaseUrls(), trusting, tlsSim.primaryBaseUrl());
    HttpRequest post;
    post.method = "POST";
    post.url = QUrl(tlsSim.primaryBaseUrl() + u"/v1/me/promo/redeem"_qs);
    post.body = R"({"code":"WELCOME30"})";
    HttpResponse response = awaitTask(client.send(post));
    QVERIFY(response.status() > 0);
    const auto journal = tlsSim.journalFor(u"/v1/me/promo/redeem"_qs);
    // One entry, from the front, shows that the POST was received exactly once.
    QCOMPARE(journal.size(), 1);
    QCOMPARE(journal.first().listener, 1);
}

QTEST_GUILESS_MAIN(TstFailoverHttpClientSim)
#include "tst_failover_http_client_sim.moc"
