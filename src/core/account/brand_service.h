#pragma once

#include "account/runtime_brand.h"

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class AccountProvider;
class HttpClient;

// Fetches the signed-in account's brand with the account holder's access token, over a plain
// client of its own (no user agent, no failover).
class BrandService final
{
    Q_DISABLE_COPY_MOVE(BrandService)

public:
    static constexpr std::chrono::milliseconds defaultLimit = std::chrono::seconds(15);

    BrandService(AccountProvider &account, std::shared_ptr<HttpClient> client,
                 std::chrono::milliseconds limit = defaultLimit);

    // Nothing without a server address or a session. Fails with ApiException "unauthorized"
    // (401) or "http_<status>", with RecordFormatError for an unreadable answer, and on a
    // transport failure or when the whole request outlasts the limit.
    QCoro::Task<std::optional<RuntimeBrand>> fetch();

private:
    AccountProvider &m_account;
    std::shared_ptr<HttpClient> m_client;
    std::chrono::milliseconds m_limit;
};
