#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QNetworkReply>
#include <QPair>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>
#include <stdexcept>

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// Lets the sender of a request give it up: the client that carries the request aborts its
// transfer, so that a request nobody waits for holds no connection.
class HttpCancellation final
{
public:
    void cancel();
    bool isCancelled() const { return m_cancelled; }
    // Called at once when already cancelled; replaces an earlier callback.
    void onCancel(std::function<void()> callback);

private:
    bool m_cancelled = false;
    std::function<void()> m_onCancel;
};

// One request as the client builds it. Header names compare without regard to letter case.
struct HttpRequest
{
    QByteArray method = "GET";
    QUrl url;
    HttpHeaders headers;
    QByteArray body;
    // Set by whoever may give the request up; not part of what is sent.
    std::shared_ptr<HttpCancellation> cancellation;

    bool hasHeader(const QByteArray &name) const;
    QByteArray header(const QByteArray &name) const;
    // Replaces every header of that name.
    void setHeader(const QByteArray &name, const QByteArray &value);
};

// A response whose head (status and headers) has arrived; the body may still be streaming.
// Owns the underlying reply, which is released when the response is destroyed.
class HttpResponse
{
public:
    HttpResponse() = default;
    HttpResponse(int status, HttpHeaders headers, QUrl url, QNetworkReply *reply);
    HttpResponse(HttpResponse &&other) noexcept;
    HttpResponse &operator=(HttpResponse &&other) noexcept;
    Q_DISABLE_COPY(HttpResponse)
    ~HttpResponse();

    int status() const { return m_status; }
    const HttpHeaders &headers() const { return m_headers; }
    QByteArray header(const QByteArray &name) const;
    QUrl url() const { return m_url; }

    // The whole body; fails with HttpClientError when the transfer breaks off.
    QCoro::Task<QByteArray> readAll();
    // For streamed bodies (server-sent events): read what has arrived, wait for readyRead or
    // finished. Null for a response without a live transfer.
    QNetworkReply *reply() const { return m_reply; }

private:
    void release();
    static void disconnectReaders(QNetworkReply *reply);
    bool isCutShort(qsizetype received) const;

    int m_status = 0;
    HttpHeaders m_headers;
    QUrl m_url;
    QPointer<QNetworkReply> m_reply;
};

// A request that got no response: transport failure, time limit, TLS failure.
class HttpClientError final : public std::runtime_error
{
public:
    // `requestSent` false: the request provably never left this client (the safe default is
    // true: it may have reached a server).
    HttpClientError(const QString &message, QUrl url,
                    QNetworkReply::NetworkError code = QNetworkReply::UnknownNetworkError,
                    bool requestSent = true)
        : std::runtime_error(message.toStdString())
        , m_message(message)
        , m_url(std::move(url))
        , m_code(code)
        , m_requestSent(requestSent)
    {
    }
    QString message() const { return m_message; }
    QUrl url() const { return m_url; }
    QNetworkReply::NetworkError code() const { return m_code; }
    bool requestSent() const { return m_requestSent; }

private:
    QString m_message;
    QUrl m_url;
    QNetworkReply::NetworkError m_code;
    bool m_requestSent;
};

// An HTTP client: sends a request and completes once the response head has arrived (an HTTP
// error status is a response, not a failure). Redirects are never followed here; whoever needs
// them decides which to follow.
class HttpClient
{
public:
    virtual ~HttpClient() = default;
    virtual QCoro::Task<HttpResponse> send(HttpRequest request) = 0;

    QCoro::Task<HttpResponse> get(QUrl url, HttpHeaders headers = {});
    QCoro::Task<HttpResponse> post(QUrl url, QByteArray body, HttpHeaders headers = {});
};
