/*
 * Sends a request through QNetworkAccessManager and waits until the reply shows a head, a failure
 * or its own deletion. The request is translated into a QNetworkRequest, and the first of several
 * reply signals then ends the wait. A reply with an HTTP status becomes an HttpResponse that owns
 * it from then on. One without a status is deleted here and turned into an HttpClientError.
 */
#include "net/network_http_client.h"

#include "util/shared_outcome.h"

#include <QBuffer>
#include <QNetworkRequest>

NetworkHttpClient::NetworkHttpClient(std::optional<QSslConfiguration> tls)
    : m_manager(std::make_unique<QNetworkAccessManager>())
    , m_tls(std::move(tls))
{
    m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

NetworkHttpClient::~NetworkHttpClient() = default;

QCoro::Task<HttpResponse> NetworkHttpClient::send(HttpRequest request)
{
    QNetworkRequest qreq(request.url);
    qreq.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                      QNetworkRequest::ManualRedirectPolicy);
    // Each request stands alone: no HTTP/2 multiplexing across fronts. The manager has no cache,
    // so no cache control is asked for either (that would add headers nobody specified).
    qreq.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // setRawHeader overwrites, so when a name occurs twice in the list the last value is the one
    // sent.
    for (const auto &[name, value] : request.headers)
        qreq.setRawHeader(name, value);
    if (m_tls)
        qreq.setSslConfiguration(*m_tls);

    // get() is given no body here, so a GET that has one takes the custom route too.
    QPointer<QNetworkReply> reply =
        request.body.isEmpty() && request.method == "GET"
            ? m_manager->get(qreq)
            : m_manager->sendCustomRequest(qreq, request.method, request.body);

    // Whether any of the request left this client; a failure before that proves it undelivered.
    auto sent = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::requestSent, reply, [sent] { *sent = true; });
    // The callback stays registered after the head has arrived, so a later cancel also aborts a
    // body still being read. The QPointer makes it do nothing once the reply is deleted.
    if (request.cancellation) {
        request.cancellation->onCancel([reply] {
            if (reply && !reply->isFinished())
                reply->abort();
        });
    }

    SharedOutcome<void> head;
    auto settle = [head]() mutable {
        head.setValue();
    };
    QList<QMetaObject::Connection> connections{
        QObject::connect(reply, &QNetworkReply::metaDataChanged, settle),
        QObject::connect(reply, &QNetworkReply::readyRead, settle),
        QObject::connect(reply, &QNetworkReply::finished, settle),
        QObject::connect(reply, &QNetworkReply::errorOccurred, settle),
        QObject::connect(reply, &QObject::destroyed, settle),
    };
    co_await head;
    // The body goes on raising readyRead and finished, which must no longer reach this wait.
    for (const auto &c : connections)
        QObject::disconnect(c);

    if (!reply)
        throw HttpClientError(QStringLiteral("request was cancelled"), request.url,
                              QNetworkReply::OperationCanceledError, *sent);
    // A 404 has a status and goes on as a response, while a refused connection has none and is
    // thrown as an error.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        // The error takes its text and code from the reply before the reply is given up for
        // deletion.
        const HttpClientError error(reply->errorString(), request.url, reply->error(), *sent);
        reply->deleteLater();
        throw error;
    }
    HttpHeaders headers;
    for (const auto &pair : reply->rawHeaderPairs())
        headers.append(pair);
    co_return HttpResponse(status.toInt(), std::move(headers), request.url, reply);
}
