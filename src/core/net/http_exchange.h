#pragma once

#include "net/http_client.h"

#include <QCoroTask>

#include <chrono>
#include <memory>

// A whole request and answer (head and body) inside one time limit, for services that bound each
// request on their own. An expired limit aborts the request and fails like a transport failure,
// with HttpClientError.
class HttpExchange
{
public:
    struct Reply
    {
        int status = 0;
        QByteArray body;

        bool ok() const { return status >= 200 && status < 300; }
    };

    HttpExchange() = delete;

    static QCoro::Task<Reply> run(std::shared_ptr<HttpClient> client, HttpRequest request,
                                  std::chrono::milliseconds limit);
};
