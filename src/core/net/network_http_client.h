#pragma once

#include "net/http_client.h"

#include <QNetworkAccessManager>
#include <QSslConfiguration>

#include <optional>

// The platform's HTTP client over QNetworkAccessManager. TLS is always verified; a test may add
// a certificate authority to trust through `tls`.
class NetworkHttpClient final : public HttpClient
{
public:
    explicit NetworkHttpClient(std::optional<QSslConfiguration> tls = std::nullopt);
    ~NetworkHttpClient() override;
    Q_DISABLE_COPY_MOVE(NetworkHttpClient)

    QCoro::Task<HttpResponse> send(HttpRequest request) override;

private:
    std::unique_ptr<QNetworkAccessManager> m_manager;
    std::optional<QSslConfiguration> m_tls;
};
