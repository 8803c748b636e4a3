/*
 * Sends one HTTP request with a time limit and lets the caller's check judge the answer, with or
 * without the account's access token.
 */
#include "account/authorized_exchange.h"

#include "account/account_provider.h"

QCoro::Task<HttpExchange::Reply>
AuthorizedExchange::runAnonymous(std::shared_ptr<HttpClient> client, HttpRequest request,
                                 std::chrono::milliseconds limit, Check check)
{
    auto exchanging = HttpExchange::run(std::move(client), std::move(request), limit);
    HttpExchange::Reply reply = co_await std::move(exchanging);
    // The check reports a bad answer by throwing, so a reply that is returned has passed it.
    check(reply);
    co_return reply;
}

QCoro::Task<HttpExchange::Reply>
AuthorizedExchange::run(AccountProvider &account, std::shared_ptr<HttpClient> client,
                        HttpRequest request, std::chrono::milliseconds limit, Check check)
{
    const auto call = [client, request, limit, check](QString token) {
        // The wrapper may invoke this lambda twice with different tokens, so each run puts its
        // header on a fresh copy and leaves the captured request unchanged.
        HttpRequest withToken = request;
        withToken.setHeader("Authorization", "Bearer " + token.toUtf8());
        return runAnonymous(client, std::move(withToken), limit, check);
    };
    auto wrapped = account.withAccessToken(call);
    HttpExchange::Reply reply = co_await std::move(wrapped);
    co_return reply;
}
