#pragma once

#include "net/http_exchange.h"

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

class AccountProvider;

// One bearer-authenticated request inside the account holder's access wrapper, bounded by its
// own time limit. `check` turns an answer into the caller's failure; it must raise ApiException
// with status 401 for a rejected token, so that the wrapper refreshes the session and repeats
// the request once.
class AuthorizedExchange
{
public:
    using Check = std::function<void(const HttpExchange::Reply &)>;

    AuthorizedExchange() = delete;

    static QCoro::Task<HttpExchange::Reply> run(AccountProvider &account,
                                                std::shared_ptr<HttpClient> client,
                                                HttpRequest request,
                                                std::chrono::milliseconds limit, Check check);
    // The same without a token.
    static QCoro::Task<HttpExchange::Reply> runAnonymous(std::shared_ptr<HttpClient> client,
                                                         HttpRequest request,
                                                         std::chrono::milliseconds limit,
                                                         Check check);
};
