/*
 * Checks what UserAgentClient adds around the plain network client: a user-agent header, a limit
 * on the wait for the response's head, and failures that reach the caller as HttpClientError. The
 * network tests talk to loopback servers living in the same thread, so client and server advance
 * only while the event loop runs, which happens inside awaitTask() and the waiting macros. The
 * user-agent text is state shared by the whole process, so the test that changes it sets it up
 * again afterwards.
 */
#include "net/network_http_client.h"
#include "net/user_agent.h"
#include "net/user_agent_client.h"

#include "support/await_task.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

using namespace std::chrono_literals;

namespace {
// A loopback server that answers every request after `headDelay`, and keeps the last request.
class SlowHeadServer final : public QObject
{
public:
    // With a bodyDelay the head goes out after headDelay and the body that much later.
    explicit SlowHeadServer(std::chrono::milliseconds headDelay,
                            std::optional<std::chrono::milliseconds> bodyDelay = std::nullopt)
        : m_delay(headDelay)
        , m_bodyDelay(bodyDelay)
    {
        // Port 0 lets the system choose a free port, which url() then reads back; test programs
        // running side by side do not collide.
        QVERIFY(m_server.listen(QHostAddress::LocalHost, 0));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *socket = m_server.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                // A request can arrive in several pieces, so the bytes are gathered until the
                // blank line that ends the head has come. Answering on the first piece could leave
                // lastRequest without some of its headers.
                lastRequest += socket->readAll();
                if (!lastRequest.contains("\r\n\r\n"))
                    return;
                if (m_bodyDelay) {
                    // The socket is the context of the timers as well as of the connection, so an
                    // answer still waiting when the socket is destroyed is dropped and not written
                    // to a dead object.
                    QTimer::singleShot(m_delay, socket, [this, socket] {
                        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n"
                                      "Connection: close\r\n\r\n");
                        // The head has already promised two bytes, so the client has its response
                        // and is left waiting for the body alone.
                        QTimer::singleShot(*m_bodyDelay, socket, [socket] {
                            socket->write("ok");
                            socket->disconnectFromHost();
                        });
                    });
                    return;
                }
                QTimer::singleShot(m_delay, socket, [socket] {
                    socket->write(
                        "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
                    // Closes only after the written bytes have gone out, unlike abort(), which
                    // would throw them away.
                    socket->disconnectFromHost();
                });
            });
        });
    }
    QUrl url() const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/v1/me").arg(m_server.serverPort()));
    }
    // The request exactly as received. Tests lower its case before searching, since header names
    // do not depend on case.
    QByteArray lastRequest;

private:
    QTcpServer m_server;
    std::chrono::milliseconds m_delay;
    // When empty, head and body go out in a single write.
    std::optional<std::chrono::milliseconds> m_bodyDelay;
};
} // namespace

class TestUserAgentClient final : public QObject
{
    Q_OBJECT

private slots:
    void versionFromBuildText_data()
    {
        QTest::addColumn<QString>("build");
        QTest::addColumn<QString>("version");
        // The version is what stands before the plus sign: "0.3.10+4b0de77" gives "0.3.10". When
        // nothing stands there, as with "+abc" or an empty text, it falls back to "0.0.0".
        QTest::newRow("with build id")
            << QStringLiteral("0.3.10+4b0de77") << QStringLiteral("0.3.10");
        QTest::newRow("plain") << QStringLiteral("1.2.3") << QStringLiteral("1.2.3");
        QTest::newRow("empty") << QString() << QStringLiteral("0.0.0");
        QTest::newRow("only build id") << QStringLiteral("+abc") << QStringLiteral("0.0.0");
    }

    void versionFromBuildText()
    {
        QFETCH(QString, build);
        QFETCH(QString, version);
        UserAgent::initFrom(build);
        QCOMPARE(UserAgent::version(), version);
        QCOMPARE(UserAgent::value(),
                 QStringLiteral("tavrin-") + UserAgent::platform() + u'/' + version);
        // initFrom() replaced the value for the whole process; this sets it up again for the tests
        // that follow.
        UserAgent::init();
    }

    void addsTheUserAgentUnlessOneIsSet_data()
    {
        QTest::addColumn<QByteArray>("given");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("none") << QByteArray() << UserAgent::value().toUtf8();
        QTest::newRow("caller's own, other case")
            << QByteArray("custom/1") << QByteArray("custom/1");
    }

    void addsTheUserAgentUnlessOneIsSet()
    {
        QFETCH(QByteArray, given);
        QFETCH(QByteArray, expected);
        SlowHeadServer server(0ms);
        UserAgentClient client(std::make_shared<NetworkHttpClient>(), 2s);
        HttpRequest request;
        request.url = server.url();
        // The caller writes the name in lower case. It has to be recognised as the same header, or
        // the client would add its own beside it.
        if (!given.isEmpty())
            request.setHeader("user-agent", given);
        HttpResponse response = awaitTask(client.send(std::move(request)));
        QCOMPARE(response.status(), 200);
        QCOMPARE(awaitTask(response.readAll()), QByteArray("ok"));
        QVERIFY2(server.lastRequest.toLower().contains(
                     QByteArray(QByteArray("user-agent: ") + expected.toLower())),
                 server.lastRequest.constData());
        // Finding the expected value is not enough, since a second header could stand next to it;
        // the count rules that out.
        QCOMPARE(server.lastRequest.toLower().count("user-agent:"), 1);
    }

    void failsWhenTheHeadIsLate()
    {
        SlowHeadServer server(300ms);
        UserAgentClient client(std::make_shared<NetworkHttpClient>(), 40ms);
        try {
            awaitTask(client.get(server.url()));
            QFAIL("no failure");
        } catch (const HttpClientError &e) {
            // The text is fixed: it speaks of 15s although this client was given 40 ms.
            QCOMPARE(e.message(),
                     QStringLiteral("request timed out after 15s — check network / DNS"));
            QCOMPARE(e.url(), server.url());
        }
        QTest::qWait(400); // the late answer arrives and is dropped without harm
    }

    void aLateHeadAbortsTheRequest()
    {
        // A server that accepts and never answers: the given-up request must not stay pending.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        UserAgentClient client(std::make_shared<NetworkHttpClient>(), 40ms);
        const QUrl url(QStringLiteral("http://127.0.0.1:%1/v1/me").arg(silent.serverPort()));
        QVERIFY_THROWS_EXCEPTION(HttpClientError, awaitTask(client.get(url)));
        // The connection may have been accepted while the request was being awaited. Waiting at
        // once would then look for a second connection that never comes, so the pending ones are
        // looked at first.
        QVERIFY(silent.hasPendingConnections() || silent.waitForNewConnection(1000));
        std::unique_ptr<QTcpSocket> accepted(silent.nextPendingConnection());
        // The socket reaches this state only when the client closes its side. Reporting the
        // timeout to the caller while the request lives on would leave it connected.
        QTRY_COMPARE_WITH_TIMEOUT(accepted->state(), QAbstractSocket::UnconnectedState, 2000);
    }

    void releasingAStreamingResponseClosesItsConnection()
    {
        // A body that never ends, like an event stream's.
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        // Becomes null if the socket is deleted, so the final check can ask about it in either
        // case.
        QPointer<QTcpSocket> accepted;
        connect(&server, &QTcpServer::newConnection, this, [&] {
            accepted = server.nextPendingConnection();
            connect(accepted, &QTcpSocket::readyRead, accepted, [&] {
                // One chunk of five bytes and no closing zero-length chunk: by the rules of
                // chunked transfer the body is unfinished, and the server leaves the connection
                // open.
                if (accepted->readAll().contains("\r\n\r\n"))
                    accepted->write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                    "5\r\nhello\r\n");
            });
        });
        UserAgentClient client(std::make_shared<NetworkHttpClient>(), 2s);
        const QUrl url(QStringLiteral("http://127.0.0.1:%1/stream").arg(server.serverPort()));
        {
            // The response lives only in this block and its body is never read. Leaving the block
            // destroys it while the client lives on, so it is the release of the response that
            // must close the connection.
            HttpResponse response = awaitTask(client.get(url));
            QCOMPARE(response.status(), 200);
            QVERIFY(accepted);
        }
        // Given up, the stream must not keep its connection (a reopened stream would add one).
        QTRY_VERIFY_WITH_TIMEOUT(
            !accepted || accepted->state() == QAbstractSocket::UnconnectedState, 2000);
    }

    void sendsNoCacheHeadersOfItsOwn()
    {
        SlowHeadServer server(0ms);
        UserAgentClient client(std::make_shared<NetworkHttpClient>(), 2s);
        HttpResponse response = awaitTask(client.get(server.url()));
        QCOMPARE(response.status(), 200);
        // Qt can add these two headers itself, depending on the cache mode of a request, so the
        // check looks at the bytes the server received.
        const QByteArray head = server.lastRequest.toLower();
        QVERIFY2(!head.contains("cache-control:") && !head.contains("pragma:"), head.constData());
    }

    void aSlowBodyIsNotLimited()
    {
        // The head comes at once and the body 200 ms later, well past the client's 60 ms. The
        // limit covers the wait for the head only; otherwise long downloads and event streams
        // would be cut off.
        SlowHeadServer server(0ms, 200ms);
        UserAgentClient client(std::make_shared<NetworkHttpClient>(), 60ms);
        HttpResponse response = awaitTask(client.get(server.url()));
        QCOMPARE(response.status(), 200);
        QCOMPARE(awaitTask(response.readAll()), QByteArray("ok"));
    }

    void aBodyCutShortIsAFailure()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        connect(&server, &QTcpServer::newConnection, this, [&server] {
            QTcpSocket *socket = server.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                if (!socket->readAll().contains("\r\n\r\n"))
                    return;
                // Ten bytes are promised and four are sent. Returning "abcd" as the body would
                // hide the loss, so the read must raise.
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabcd");
                // Pushes the bytes out before the abort below, which discards whatever is still
                // unsent; the short delay gives the client time to take in the head.
                socket->flush();
                QTimer::singleShot(30, socket, [socket] { socket->abort(); });
            });
        });
        UserAgentClient client(std::make_shared<NetworkHttpClient>(), 2s);
        const QUrl url(QStringLiteral("http://127.0.0.1:%1/v1/me").arg(server.serverPort()));
        try {
            HttpResponse response = awaitTask(client.get(url));
            const QByteArray body = awaitTask(response.readAll());
            QFAIL(qPrintable(QStringLiteral("a cut body was read as complete: ") +
                             QString::fromUtf8(body)));
        } catch (const HttpClientError &e) {
            // The failure may come from get() or from readAll(), so both stand in the try block
            // and only the address is compared.
            QCOMPARE(e.url(), url);
        }
    }

    void transportFailureReachesTheCaller()
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 port = closed.serverPort();
        // A port that was free a moment ago and that nobody listens on now gets the connection
        // refused at once.
        closed.close();
        UserAgentClient client(std::make_shared<NetworkHttpClient>(), 2s);
        try {
            awaitTask(client.get(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port))));
            QFAIL("no failure");
        } catch (const HttpClientError &e) {
            // The transport's own code has to come through unchanged, not replaced by the timeout
            // failure.
            QCOMPARE(e.code(), QNetworkReply::ConnectionRefusedError);
        }
    }
};

QTEST_GUILESS_MAIN(TestUserAgentClient)
#include "tst_user_agent_client.moc"
