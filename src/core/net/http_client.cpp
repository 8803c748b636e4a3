#include "net/http_client.h"

#include "util/shared_outcome.h"

#include <QMetaMethod>

namespace {
bool sameName(const QByteArray &a, const QByteArray &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QByteArray findHeader(const HttpHeaders &headers, const QByteArray &name)
{
    for (const auto &[key, value] : headers) {
        if (sameName(key, name))
            return value;
    }
    return {};
}

// Transport-level failures; higher codes mirror HTTP statuses that already are responses.
bool isTransportError(QNetworkReply::NetworkError code)
{
    return code != QNetworkReply::NoError && code < QNetworkReply::ContentAccessDenied;
}
} // namespace

void HttpCancellation::cancel()
{
    if (m_cancelled)
        return;
    m_cancelled = true;
    if (auto callback = std::exchange(m_onCancel, nullptr))
        callback();
}

void HttpCancellation::onCancel(std::function<void()> callback)
{
    if (m_cancelled) {
        if (callback)
            callback();
        return;
    }
    m_onCancel = std::move(callback);
}

bool HttpRequest::hasHeader(const QByteArray &name) const
{
    return std::any_of(headers.cbegin(), headers.cend(),
                       [&](const auto &h) { return sameName(h.first, name); });
}

QByteArray HttpRequest::header(const QByteArray &name) const
{
    return findHeader(headers, name);
}

void HttpRequest::setHeader(const QByteArray &name, const QByteArray &value)
{
    headers.removeIf([&](const auto &h) { return sameName(h.first, name); });
    headers.append({name, value});
}

HttpResponse::HttpResponse(int status, HttpHeaders headers, QUrl url, QNetworkReply *reply)
    : m_status(status)
    , m_headers(std::move(headers))
    , m_url(std::move(url))
    , m_reply(reply)
{
}

HttpResponse::HttpResponse(HttpResponse &&other) noexcept
    : m_status(other.m_status)
    , m_headers(std::move(other.m_headers))
    , m_url(std::move(other.m_url))
    , m_reply(other.m_reply)
{
    other.m_reply = nullptr;
}

HttpResponse &HttpResponse::operator=(HttpResponse &&other) noexcept
{
    if (this != &other) {
        release();
        m_status = other.m_status;
        m_headers = std::move(other.m_headers);
        m_url = std::move(other.m_url);
        m_reply = other.m_reply;
        other.m_reply = nullptr;
    }
    return *this;
}

HttpResponse::~HttpResponse()
{
    release();
}

void HttpResponse::release()
{
    if (m_reply) {
        disconnectReaders(m_reply);
        // Drops a body nobody reads any more, and its connection. A reply that has failed, or
        // will (Qt fails every error status on its own), is only deleted: aborting it would be
        // a second failure, which Qt refuses with a warning.
        const bool failing = m_reply->error() != QNetworkReply::NoError || m_status >= 400;
        if (!m_reply->isFinished() && !failing)
            m_reply->abort();
        m_reply->deleteLater();
        m_reply = nullptr;
    }
}

void HttpResponse::disconnectReaders(QNetworkReply *reply)
{
    // Only the public signals. The network access manager drives the transfer through signals
    // of its own on the reply; cutting all of them (disconnect()) kept an aborted streaming
    // transfer's connection open, so every released event stream left a socket behind.
    QObject::disconnect(reply, &QNetworkReply::metaDataChanged, nullptr, nullptr);
    QObject::disconnect(reply, &QNetworkReply::finished, nullptr, nullptr);
    QObject::disconnect(reply, &QNetworkReply::errorOccurred, nullptr, nullptr);
    QObject::disconnect(reply, &QNetworkReply::requestSent, nullptr, nullptr);
    QObject::disconnect(reply, &QNetworkReply::redirected, nullptr, nullptr);
    QObject::disconnect(reply, &QNetworkReply::downloadProgress, nullptr, nullptr);
    QObject::disconnect(reply, &QNetworkReply::uploadProgress, nullptr, nullptr);
    QObject::disconnect(reply, &QIODevice::readyRead, nullptr, nullptr);
    QObject::disconnect(reply, &QIODevice::readChannelFinished, nullptr, nullptr);
    QObject::disconnect(reply, &QObject::destroyed, nullptr, nullptr);
}

QByteArray HttpResponse::header(const QByteArray &name) const
{
    return findHeader(m_headers, name);
}

QCoro::Task<QByteArray> HttpResponse::readAll()
{
    QPointer<QNetworkReply> reply = m_reply;
    if (!reply)
        co_return QByteArray();
    QByteArray body;
    while (reply && !reply->isFinished()) {
        body += reply->readAll();
        SharedOutcome<void> progressed;
        const auto a = QObject::connect(reply, &QNetworkReply::readyRead,
                                        [progressed]() mutable { progressed.setValue(); });
        const auto b = QObject::connect(reply, &QNetworkReply::finished,
                                        [progressed]() mutable { progressed.setValue(); });
        const auto c = QObject::connect(reply, &QObject::destroyed,
                                        [progressed]() mutable { progressed.setValue(); });
        co_await progressed;
        QObject::disconnect(a);
        QObject::disconnect(b);
        QObject::disconnect(c);
    }
    if (!reply)
        throw HttpClientError(QStringLiteral("response was closed"), m_url);
    body += reply->readAll();
    if (isTransportError(reply->error()))
        throw HttpClientError(reply->errorString(), m_url, reply->error());
    if (isCutShort(body.size()))
        throw HttpClientError(QStringLiteral("response body was cut short"), m_url,
                              QNetworkReply::RemoteHostClosedError);
    co_return body;
}

bool HttpResponse::isCutShort(qsizetype received) const
{
    // Qt sometimes ends a reply whose connection was reset without an error; a body shorter
    // than its announced length shows the cut. A compressed body is measured after decoding,
    // so its length says nothing.
    if (!header("Content-Encoding").isEmpty())
        return false;
    bool ok = false;
    const qint64 announced = header("Content-Length").toLongLong(&ok);
    return ok && received < announced;
}

QCoro::Task<HttpResponse> HttpClient::get(QUrl url, HttpHeaders headers)
{
    HttpRequest request;
    request.url = std::move(url);
    request.headers = std::move(headers);
    co_return co_await send(std::move(request));
}

QCoro::Task<HttpResponse> HttpClient::post(QUrl url, QByteArray body, HttpHeaders headers)
{
    HttpRequest request;
    request.method = "POST";
    request.url = std::move(url);
    request.headers = std::move(headers);
    request.body = std::move(body);
    co_return co_await send(std::move(request));
}
