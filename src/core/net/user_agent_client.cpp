#include "net/user_agent_client.h"

#include "net/network_http_client.h"
#include "net/user_agent.h"
#include "util/with_timeout.h"

UserAgentClient::UserAgentClient(std::shared_ptr<HttpClient> inner,
                                 std::chrono::milliseconds headTimeout)
    : m_inner(inner ? std::move(inner) : std::make_shared<NetworkHttpClient>())
    , m_headTimeout(headTimeout)
{
}

namespace {
// The frame owns the client, so an answer that arrives after the limit still finds it alive.
QCoro::Task<HttpResponse> sendKeepingAlive(std::shared_ptr<HttpClient> client, HttpRequest request)
{
    co_return co_await client->send(std::move(request));
}
} // namespace

QString UserAgentClient::timeoutMessage()
{
    return QStringLiteral("request timed out after 15s — check network / DNS");
}

QCoro::Task<HttpResponse> UserAgentClient::send(HttpRequest request)
{
    if (!request.hasHeader("User-Agent"))
        request.setHeader("User-Agent", UserAgent::value().toUtf8());
    const QUrl url = request.url;
    // The limit gives the attempt up: its transfer is aborted rather than left pending.
    if (!request.cancellation)
        request.cancellation = std::make_shared<HttpCancellation>();
    const std::shared_ptr<HttpCancellation> cancellation = request.cancellation;
    auto response =
        co_await withTimeout(sendKeepingAlive(m_inner, std::move(request)), m_headTimeout);
    if (!response) {
        cancellation->cancel();
        throw HttpClientError(timeoutMessage(), url, QNetworkReply::TimeoutError);
    }
    co_return std::move(*response);
}
