#pragma once

#include "net/http_client.h"

#include <chrono>
#include <memory>

// Puts the user agent on every request that has none and fails a request whose response head
// has not arrived within the limit. The inner request is then cancelled, so its transfer is
// aborted; an answer that still arrives is dropped.
class UserAgentClient final : public HttpClient
{
public:
    static constexpr std::chrono::milliseconds defaultHeadTimeout = std::chrono::seconds(15);

    explicit UserAgentClient(std::shared_ptr<HttpClient> inner = {},
                             std::chrono::milliseconds headTimeout = defaultHeadTimeout);

    QCoro::Task<HttpResponse> send(HttpRequest request) override;

    static QString timeoutMessage();

private:
    std::shared_ptr<HttpClient> m_inner;
    std::chrono::milliseconds m_headTimeout;
};
