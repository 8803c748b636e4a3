#pragma once

#include "net/http_client.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// Sends each request to the base URL that last answered and, when an attempt fails at the
// transport level, a copy of it to the other bases in turn. Any HTTP status is an answer.
class FailoverHttpClient final : public HttpClient
{
public:
    // Whether a request may be sent again after an attempt that may have reached the server.
    enum class Repeat
    {
        Allowed,
        // Only failures that prove the request never reached a server (refused, no such host,
        // failed TLS handshake) move on; a time-out or a broken connection ends the attempts.
        OnlyIfUndelivered,
    };

    static constexpr int maxRedirects = 5;

    FailoverHttpClient(const QStringList &fronts, std::shared_ptr<HttpClient> inner,
                       const QString &primary);
    Q_DISABLE_COPY_MOVE(FailoverHttpClient)

    // POST and PATCH are not repeated after an ambiguous failure; other methods are.
    QCoro::Task<HttpResponse> send(HttpRequest request) override;
    QCoro::Task<HttpResponse> send(HttpRequest request, Repeat repeat);

    const QStringList &bases() const { return m_state->_bases; }
    int preferred() const { return m_state->_preferred; }

    // The copy of `request` aimed at base `index`.
    HttpRequest _rebuild(const HttpRequest &request, int index) const;

    // Trimmed, blanks dropped, exact duplicates dropped, first occurrence order kept.
    static QStringList _dedupe(const QStringList &list);
    // The preferred index first, then every other index ascending.
    static QList<int> attemptOrder(int preferred, int count);
    // Whether the attempt failed in a way that another base may fix.
    static bool isTransportFailure(const HttpClientError &error);
    // Whether the failure shows that no server received the request.
    static bool isUndelivered(const HttpClientError &error);
    static bool sameOrigin(const QUrl &a, const QUrl &b);
    // A base URL text in the form QUrl gives a request URL built on it.
    static QString normalizedBase(const QString &base);

private:
    // Shared with the requests in flight, so that they may outlive the client.
    struct State
    {
        QStringList _bases;
        std::shared_ptr<HttpClient> _inner;
        int _preferred = 0;
    };

    static HttpRequest rebuild(const State &state, const HttpRequest &request, int index);
    // One attempt, following redirects that stay on the same origin.
    static QCoro::Task<HttpResponse> sendFollowing(std::shared_ptr<HttpClient> inner,
                                                   HttpRequest request);
    static QCoro::Task<HttpResponse> sendAll(std::shared_ptr<State> state, HttpRequest request,
                                             Repeat repeat);

    std::shared_ptr<State> m_state;
};
