/*
 * Sends a request and reads its whole body as one task, which RequestLimit races against a single
 * limit, so a slow body uses up the same time as a slow head.
 */
#include "net/http_exchange.h"

#include "net/request_limit.h"

namespace {
// The client is taken by value, so the coroutine frame keeps it alive until the body is read.
QCoro::Task<HttpExchange::Reply> exchange(std::shared_ptr<HttpClient> client, HttpRequest request)
{
    auto sending = client->send(std::move(request));
    HttpResponse response = co_await std::move(sending);
    auto reading = response.readAll();
    QByteArray body = co_await std::move(reading);
    co_return HttpExchange::Reply{response.status(), std::move(body)};
}
} // namespace

QCoro::Task<HttpExchange::Reply> HttpExchange::run(std::shared_ptr<HttpClient> client,
                                                   HttpRequest request,
                                                   std::chrono::milliseconds limit)
{
    // Built first, because the request and its URL are moved away below.
    QString message = QStringLiteral("request timed out after %1 ms: %2")
                          .arg(limit.count())
                          .arg(request.url.toString());
    return RequestLimit::run(
        std::move(request), limit, std::move(message),
        [client = std::move(client)](HttpRequest r) { return exchange(client, std::move(r)); });
}
