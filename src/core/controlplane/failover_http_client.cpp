/*
 * Sends a request through one of several base URLs. send() picks the repeat rule from the method,
 * sendAll() walks attemptOrder(), and for each index rebuild() swaps the base and sendFollowing()
 * makes the attempt with its redirects. The index that last answered is kept in the shared State,
 * so the next request starts there. Only HttpClientError leads on to another base; other
 * exceptions leave at once. With fewer than two bases the inner client is called directly, and
 * redirects are not followed here.
 */
#include "controlplane/failover_http_client.h"

#include <exception>
#include <stdexcept>

FailoverHttpClient::FailoverHttpClient(const QStringList &fronts, std::shared_ptr<HttpClient> inner,
                                       const QString &primary)
    : m_state(std::make_shared<State>())
{
    m_state->_inner = std::move(inner);
    // The primary goes in first and so gets index 0, the base that rebuild() looks for at the
    // start of a request URL.
    m_state->_bases = _dedupe(QStringList{primary} + fronts);
}

QStringList FailoverHttpClient::_dedupe(const QStringList &list)
{
    QStringList kept;
    for (const QString &entry : list) {
        const QString trimmed = entry.trimmed();
        if (!trimmed.isEmpty() && !kept.contains(trimmed))
            kept.append(trimmed);
    }
    return kept;
}

QList<int> FailoverHttpClient::attemptOrder(int preferred, int count)
{
    QList<int> order;
    // With preferred 2 and count 4 the order is 2, 0, 1, 3; a preferred index out of range is left
    // out, giving 0, 1, 2, 3.
    if (preferred >= 0 && preferred < count)
        order.append(preferred);
    for (int i = 0; i < count; ++i) {
        if (i != preferred)
            order.append(i);
    }
    return order;
}

bool FailoverHttpClient::isTransportFailure(const HttpClientError &)
{
    // The HTTP layer raises HttpClientError only for requests that got no response at all.
    return true;
}

bool FailoverHttpClient::isUndelivered(const HttpClientError &error)
{
    // A connection that broke before the request went out (a reset during the TLS handshake,
    // say) delivered nothing, whatever its error kind.
    if (!error.requestSent())
        return true;
    // The listed kinds are taken as failures to connect; a kind not listed, such as a time-out,
    // counts as possibly delivered.
    switch (error.code()) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return true;
    default:
        return false;
    }
}

bool FailoverHttpClient::sameOrigin(const QUrl &a, const QUrl &b)
{
    // A missing port stands for the scheme's default, so under https no port and an explicit 443
    // are the same origin.
    const int defaultPort = a.scheme() == u"https" ? 443 : 80;
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(defaultPort) == b.port(defaultPort);
}

QString FailoverHttpClient::normalizedBase(const QString &base)
{
    const QUrl url(base, QUrl::StrictMode);
    if (!url.isValid())
        return base;
    return url.toString(QUrl::FullyEncoded);
}

HttpRequest FailoverHttpClient::_rebuild(const HttpRequest &request, int index) const
{
    return rebuild(*m_state, request, index);
}

HttpRequest FailoverHttpClient::rebuild(const State &state, const HttpRequest &request, int index)
{
    QUrl url = request.url;
    const QString text = request.url.toString(QUrl::FullyEncoded);
    // Both sides in the same normal form: the request URL went through QUrl (host lower-cased,
    // default port dropped), so the base text must too, or a base like "https://API.x" never
    // matches and its fronts are never used.
    const QString primary = normalizedBase(state._bases.value(0));
    // Index 0 keeps the URL as it is, and so does a URL that does not begin with the primary.
    // Otherwise the rest after the primary is joined to the chosen base: with primary "P/api", a
    // request for "P/api/me" becomes base 1 followed by "/me".
    if (index != 0 && !primary.isEmpty() && text.startsWith(primary)) {
        url = QUrl(state._bases.value(index) + text.mid(primary.size()), QUrl::StrictMode);
        if (!url.isValid())
            throw std::invalid_argument("failover: the request URL does not fit base " +
                                        std::to_string(index));
    }
    HttpRequest copy;
    copy.method = request.method;
    copy.url = url;
    copy.headers = request.headers;
    copy.body = request.body;
    return copy;
}

QCoro::Task<HttpResponse> FailoverHttpClient::send(HttpRequest request)
{
    const bool repeatable = request.method != "POST" && request.method != "PATCH";
    return send(std::move(request), repeatable ? Repeat::Allowed : Repeat::OnlyIfUndelivered);
}

QCoro::Task<HttpResponse> FailoverHttpClient::send(HttpRequest request, Repeat repeat)
{
    if (m_state->_bases.size() < 2)
        return m_state->_inner->send(std::move(request));
    return sendAll(m_state, std::move(request), repeat);
}

QCoro::Task<HttpResponse> FailoverHttpClient::sendAll(std::shared_ptr<State> state,
                                                      HttpRequest request, Repeat repeat)
{
    // Read once, because other requests sharing the state may change it while this one waits; the
    // order and the comparison after the answer must use the same value.
    const int preferred = state->_preferred;
    // Each failure that moves on replaces this start value, so after the last base the most recent
    // error is thrown.
    HttpClientError lastError(QStringLiteral("no candidates"), request.url);
    for (const int index : attemptOrder(preferred, int(state->_bases.size()))) {
        HttpRequest attempt = rebuild(*state, request, index);
        try {
            HttpResponse response = co_await sendFollowing(state->_inner, std::move(attempt));
            // Any response makes its base the preferred one, even a 500, since the status is not
            // looked at here.
            if (index != preferred)
                state->_preferred = index;
            co_return response;
        } catch (const HttpClientError &error) {
            if (!isTransportFailure(error))
                throw;
            lastError = error;
            // The server may already have acted on it: sending it elsewhere could do it twice.
            if (repeat == Repeat::OnlyIfUndelivered && !isUndelivered(error))
                throw;
        }
    }
    throw lastError;
}

QCoro::Task<HttpResponse> FailoverHttpClient::sendFollowing(std::shared_ptr<HttpClient> inner,
                                                            HttpRequest request)
{
    // Only GET and HEAD are sent on to a new target; for other methods the redirect itself is
    // returned to the caller.
    const bool mayFollow = request.method == "GET" || request.method == "HEAD";
    for (int redirects = 0;; ++redirects) {
        HttpResponse response = co_await inner->send(request);
        const int status = response.status();
        const bool redirect =
            status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
        // With maxRedirects at 5, at most six requests go out: the sixth response is returned even
        // when it redirects again.
        if (!mayFollow || !redirect || redirects >= maxRedirects)
            co_return response;
        const QByteArray location = response.header("Location");
        if (location.isEmpty())
            co_return response;
        // A relative Location is resolved against the URL just asked, which after a hop is that
        // hop's target and not the first URL.
        const QUrl target = request.url.resolved(QUrl::fromEncoded(location, QUrl::StrictMode));
        // The headers carry the bearer token: they go nowhere but the origin that was asked.
        if (!target.isValid() || !sameOrigin(request.url, target))
            co_return response;
        request.url = target;
    }
}
