/*
 * Gets the signed-in account's brand from the control plane. fetch() builds the address and gives
 * the account holder a callback that performs one request with the access token it is handed; the
 * callback turns the answer into a brand or an exception, which travels back through fetch() to
 * its caller.
 */
#include "account/brand_service.h"

#include "account/account_provider.h"
#include "controlplane/api_exception.h"
#include "controlplane/records/api_fields.h"
#include "net/http_exchange.h"

namespace {
// Takes its arguments by value because a coroutine keeps only copies alive across a suspension.
QCoro::Task<RuntimeBrand> getBrandWithin(std::shared_ptr<HttpClient> client, QUrl url,
                                         QString token, std::chrono::milliseconds limit)
{
    HttpRequest request;
    request.url = std::move(url);
    request.setHeader("Authorization", "Bearer " + token.toUtf8());
    auto exchanging = HttpExchange::run(std::move(client), std::move(request), limit);
    const HttpExchange::Reply reply = co_await std::move(exchanging);
    // A rejected token gets its own fixed text; any other failing status carries its number, so
    // 503 becomes "http_503".
    if (reply.status == 401)
        throw ApiException(QStringLiteral("unauthorized"), 401);
    if (!reply.ok())
        throw ApiException(u"http_" + QString::number(reply.status), reply.status);
    co_return RuntimeBrand::fromJson(ApiFields::parseObject(reply.body, "RuntimeBrand"));
}
} // namespace

BrandService::BrandService(AccountProvider &account, std::shared_ptr<HttpClient> client,
                           std::chrono::milliseconds limit)
    : m_account(account)
    , m_client(std::move(client))
    , m_limit(limit)
{
}

QCoro::Task<std::optional<RuntimeBrand>> BrandService::fetch()
{
    const std::optional<QString> serverUrl = m_account.serverUrl();
    if (!serverUrl || serverUrl->isEmpty() || !m_account.session())
        co_return std::nullopt;
    const QUrl url(*serverUrl + u"/v1/me/branding");
    auto client = m_client;
    const auto limit = m_limit;
    // Captures copies, not this object, so each call of the callback starts from the same client,
    // address and limit.
    auto request = [client, url, limit](QString token) {
        return getBrandWithin(client, url, std::move(token), limit);
    };
    auto authenticated = m_account.withAccessToken(request);
    RuntimeBrand brand = co_await std::move(authenticated);
    co_return brand;
}
