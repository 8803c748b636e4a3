#pragma once

#include "net/http_client.h"
#include "util/with_timeout.h"

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

// The rule every HTTP client here follows at a request's time limit: the request is given up for
// good. Its transfer is cancelled, so it holds no connection and no place in the client's queue
// (a queued request would otherwise still go out later), and the caller gets an HttpClientError
// with QNetworkReply::TimeoutError. An answer that still arrives is dropped.
class RequestLimit final
{
public:
    RequestLimit() = delete;

    // Runs `send(request)`, a task of the request's whole use (the head only, or head and body),
    // within `limit`.
    template<typename Send>
    static auto run(HttpRequest request, std::chrono::milliseconds limit, QString timeoutMessage,
                    Send send) -> decltype(send(std::move(request)))
    {
        if (!request.cancellation)
            request.cancellation = std::make_shared<HttpCancellation>();
        const std::shared_ptr<HttpCancellation> cancellation = request.cancellation;
        const QUrl url = request.url;
        auto sending = send(std::move(request));
        return bounded(std::move(sending), limit, cancellation, std::move(timeoutMessage), url);
    }

private:
    template<typename T>
    static QCoro::Task<T> bounded(QCoro::Task<T> sending, std::chrono::milliseconds limit,
                                  std::shared_ptr<HttpCancellation> cancellation,
                                  QString timeoutMessage, QUrl url)
    {
        auto racing = withTimeout(std::move(sending), limit);
        std::optional<T> result = co_await std::move(racing);
        if (!result) {
            cancellation->cancel();
            throw HttpClientError(timeoutMessage, url, QNetworkReply::TimeoutError);
        }
        co_return std::move(*result);
    }
};
