#pragma once

#include "controlplane/config_event_parser.h"
#include "net/http_client.h"

#include <QObject>
#include <QPointer>

#include <exception>
#include <memory>
#include <optional>

// The server's announcements of configuration changes. Nothing is sent until start(); then
// opened() tells that the server accepted it, every event name arrives through event(), a
// failure through failed(), and finished() closes the stream, always last and exactly once.
// Destroying the stream or stop() releases the connection; no signal follows.
class ConfigEventStream final : public QObject
{
    Q_OBJECT

public:
    ConfigEventStream(std::shared_ptr<HttpClient> client, HttpRequest request,
                      QObject *parent = nullptr);
    ~ConfigEventStream() override;
    Q_DISABLE_COPY_MOVE(ConfigEventStream)

    // Sends the request; a second call does nothing.
    void start();
    void stop();

signals:
    // The server accepted the stream; events may follow.
    void opened();
    void event(const QString &name);
    // AuthException "stream_unauthorized", ApiException "stream_http", HttpClientError or
    // RecordFormatError (malformed UTF-8).
    void failed(std::exception_ptr error);
    void finished();

private:
    static QCoro::Task<void> open(QPointer<ConfigEventStream> self,
                                  std::shared_ptr<HttpClient> client, HttpRequest request);
    void attach(HttpResponse response);
    void readAvailable();
    void onReplyFinished();
    void fail(std::exception_ptr error);
    void close();
    // Emits the names; false when the stream stopped or was destroyed meanwhile.
    bool deliver(const QStringList &names);

    std::shared_ptr<HttpClient> m_client;
    HttpRequest m_request;
    std::optional<HttpResponse> m_response;
    ConfigEventParser m_parser;
    bool m_started = false;
    bool m_closed = false;
};
