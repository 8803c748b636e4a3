/*
 * Adds the user agent where it is missing and passes the request to an inner client under
 * RequestLimit. The limit covers the task that delivers the head, so reading the body afterwards
 * is not bounded here.
 */
#include "net/user_agent_client.h"

#include "net/network_http_client.h"
#include "net/request_limit.h"
#include "net/user_agent.h"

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
    // The name is matched in any letter case, so a caller's own "user-agent" is kept.
    if (!request.hasHeader("User-Agent"))
        request.setHeader("User-Agent", UserAgent::value().toUtf8());
    // The running task holds the inner client itself and nothing of this object.
    return RequestLimit::run(
        std::move(request), m_headTimeout, timeoutMessage(),
        [inner = m_inner](HttpRequest r) { return sendKeepingAlive(inner, std::move(r)); });
}
