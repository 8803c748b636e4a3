#include "account/brand_service.h"

#include "account/account_provider.h"
#include "controlplane/api_exception.h"
#include "controlplane/records/api_fields.h"
#include "net/http_client.h"
#include "util/with_timeout.h"

#include <stdexcept>

namespace {
QCoro::Task<RuntimeBrand> getBrand(std::shared_ptr<HttpClient> client, QUrl url, QString token)
{
    const HttpHeaders headers{{"Authorization", "Bearer " + token.toUtf8()}};
    auto sending = client->get(std::move(url), headers);
    HttpResponse response = co_await std::move(sending);
    auto reading = response.readAll();
    const QByteArray body = co_await std::move(reading);
    const int status = response.status();
    if (status == 401)
        throw ApiException(QStringLiteral("unauthorized"), 401);
    if (status < 200 || status > 299)
        throw ApiException(u"http_" + QString::number(status), status);
    co_return RuntimeBrand::fromJson(ApiFields::parseObject(body, "RuntimeBrand"));
}

QCoro::Task<RuntimeBrand> getBrandWithin(std::shared_ptr<HttpClient> client, QUrl url,
                                         QString token, std::chrono::milliseconds limit)
{
    auto request = getBrand(std::move(client), std::move(url), std::move(token));
    std::optional<RuntimeBrand> brand = co_await withTimeout(std::move(request), limit);
    if (!brand)
        throw std::runtime_error("brand request timed out after " + std::to_string(limit.count()) +
                                 " ms");
    co_return std::move(*brand);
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
    auto request = [client, url, limit](QString token) {
        return getBrandWithin(client, url, std::move(token), limit);
    };
    auto authenticated = m_account.withAccessToken(request);
    RuntimeBrand brand = co_await std::move(authenticated);
    co_return brand;
}
