#include "net/http_exchange.h"

#include "util/with_timeout.h"

namespace {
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
    const QUrl url = request.url;
    auto bounded = withTimeout(exchange(std::move(client), std::move(request)), limit);
    std::optional<Reply> reply = co_await std::move(bounded);
    if (!reply)
        throw HttpClientError(QStringLiteral("request timed out after %1 ms: %2")
                                  .arg(limit.count())
                                  .arg(url.toString()),
                              url, QNetworkReply::TimeoutError);
    Reply out = std::move(*reply);
    co_return out;
}
