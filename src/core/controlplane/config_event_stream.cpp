/*
 * Runs one event-stream request from sending to its end. start() launches the open() coroutine,
 * attach() checks the status and hooks up the reply, readAvailable() feeds arriving bytes to the
 * parser, and deliver() emits the names. Failures pass through fail(), which goes on to close(). A
 * slot may stop or destroy the stream during an emit, so code that continues after one first tests
 * a QPointer and, where needed, m_closed.
 */
#include "controlplane/config_event_stream.h"

#include "controlplane/api_exception.h"
#include "controlplane/auth_exception.h"

ConfigEventStream::ConfigEventStream(std::shared_ptr<HttpClient> client, HttpRequest request,
                                     QObject *parent)
    : QObject(parent)
    , m_client(std::move(client))
    , m_request(std::move(request))
{
}

ConfigEventStream::~ConfigEventStream() = default;

void ConfigEventStream::start()
{
    if (m_started)
        return;
    m_started = true;
    open(QPointer<ConfigEventStream>(this), m_client, m_request);
}

void ConfigEventStream::stop()
{
    m_closed = true;
    m_response.reset();
}

// Static and with its own client and request, so the coroutine can outlast the stream; `self`
// turns null on destruction and a late response is then dropped.
QCoro::Task<void> ConfigEventStream::open(QPointer<ConfigEventStream> self,
                                          std::shared_ptr<HttpClient> client, HttpRequest request)
{
    try {
        HttpResponse response = co_await client->send(std::move(request));
        if (self && !self->m_closed)
            self->attach(std::move(response));
    } catch (...) {
        if (self && !self->m_closed)
            self->fail(std::current_exception());
    }
}

void ConfigEventStream::attach(HttpResponse response)
{
    const int status = response.status();
    if (status != 200) {
        if (status == 401 || status == 403)
            fail(std::make_exception_ptr(
                AuthException(QStringLiteral("stream_unauthorized"), status)));
        else
            fail(std::make_exception_ptr(ApiException(QStringLiteral("stream_http"), status)));
        return;
    }
    m_response.emplace(std::move(response));
    QPointer<ConfigEventStream> alive(this);
    emit opened();
    if (!alive || m_closed)
        return;
    QNetworkReply *reply = m_response->reply();
    if (!reply) {
        close();
        return;
    }
    connect(reply, &QNetworkReply::readyRead, this, &ConfigEventStream::readAvailable);
    connect(reply, &QNetworkReply::finished, this, &ConfigEventStream::onReplyFinished);
    QPointer<ConfigEventStream> self(this);
    // Bytes may have arrived before readyRead was connected, so read once by hand.
    readAvailable();
    // A finished() emitted before the connect is lost, so the end is handled here as well.
    if (self && !m_closed && reply->isFinished())
        onReplyFinished();
}

void ConfigEventStream::readAvailable()
{
    if (m_closed || !m_response || !m_response->reply())
        return;
    try {
        deliver(m_parser.feed(m_response->reply()->readAll()));
    } catch (...) {
        fail(std::current_exception());
    }
}

void ConfigEventStream::onReplyFinished()
{
    if (m_closed || !m_response || !m_response->reply())
        return;
    QNetworkReply *reply = m_response->reply();
    QPointer<ConfigEventStream> self(this);
    // Drain the remaining bytes first, so that names already received are emitted before the error
    // or the end is reported.
    readAvailable();
    if (!self || m_closed)
        return;
    if (reply->error() != QNetworkReply::NoError) {
        fail(std::make_exception_ptr(
            HttpClientError(reply->errorString(), m_request.url, reply->error())));
        return;
    }
    try {
        if (!deliver(m_parser.finish()))
            return;
    } catch (...) {
        fail(std::current_exception());
        return;
    }
    close();
}

bool ConfigEventStream::deliver(const QStringList &names)
{
    QPointer<ConfigEventStream> self(this);
    for (const QString &name : names) {
        emit event(name);
        if (!self || m_closed)
            return false;
    }
    return true;
}

void ConfigEventStream::fail(std::exception_ptr error)
{
    if (m_closed)
        return;
    QPointer<ConfigEventStream> self(this);
    // Nothing is read after a failure.
    if (m_response && m_response->reply())
        m_response->reply()->disconnect(this);
    // m_closed is still false here: a slot that calls stop() sets it, and the close() below then
    // emits no finished().
    emit failed(std::move(error));
    if (self)
        close();
}

void ConfigEventStream::close()
{
    if (m_closed)
        return;
    // Marked before the emit, so that a slot calling back into the stream finds it closed and
    // finished() cannot repeat.
    m_closed = true;
    m_response.reset();
    emit finished();
}
