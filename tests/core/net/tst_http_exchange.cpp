#include "net/http_exchange.h"
#include "net/network_http_client.h"
#include "net/user_agent_client.h"

#include "support/await_task.h"
#include "support/stalling_http_server.h"

#include <QTest>

#include <vector>

using namespace std::chrono_literals;

namespace {

// The limit the exchanges run under: long enough for a first connection under the sanitizers to
// carry its request to the server, which then never answers in time.
constexpr auto kLimit = 250ms;

// Runs one exchange and gives the code of its failure, or NoError.
QCoro::Task<QNetworkReply::NetworkError> failureOf(std::shared_ptr<HttpClient> client, QUrl url)
{
    HttpRequest request;
    request.url = std::move(url);
    try {
        auto exchanging = HttpExchange::run(std::move(client), std::move(request), kLimit);
        co_await std::move(exchanging);
    } catch (const HttpClientError &error) {
        co_return error.code();
    }
    co_return QNetworkReply::NoError;
}

} // namespace

// The time limit of a whole request and answer.
class TestHttpExchange final : public QObject
{
    Q_OBJECT

private slots:
    void theLimitAbortsTheRequest_data()
    {
        QTest::addColumn<int>("stall");
        QTest::addColumn<bool>("userAgent");
        using Stall = StallingHttpServer::Stall;
        QTest::newRow("no head, plain client") << int(Stall::beforeHead) << false;
        QTest::newRow("no head, user-agent client") << int(Stall::beforeHead) << true;
        QTest::newRow("stalled body, plain client") << int(Stall::inBody) << false;
        QTest::newRow("stalled body, user-agent client") << int(Stall::inBody) << true;
    }
    void theLimitAbortsTheRequest()
    {
        QFETCH(int, stall);
        QFETCH(bool, userAgent);
        StallingHttpServer server{StallingHttpServer::Stall(stall)};
        std::shared_ptr<HttpClient> client = std::make_shared<NetworkHttpClient>();
        if (userAgent)
            client = std::make_shared<UserAgentClient>(client, 2s);

        // More than the client opens connections to one host at once: the rest wait in its
        // queue, and must not go out later either.
        std::vector<QCoro::Task<QNetworkReply::NetworkError>> exchanges;
        for (int i = 0; i < 8; ++i)
            exchanges.push_back(
                failureOf(client, server.url(QStringLiteral("/v1/me/announcements"))));
        for (auto &exchange : exchanges)
            QCOMPARE(awaitTask(std::move(exchange)), QNetworkReply::TimeoutError);
        QVERIFY(server.requests() > 0);
        QTRY_COMPARE_WITH_TIMEOUT(server.open(), 0, 2000);
        QTest::qWait(50); // a queued request that still went out would hold a connection now
        QCOMPARE(server.open(), 0);
    }
};

QTEST_GUILESS_MAIN(TestHttpExchange)
#include "tst_http_exchange.moc"
