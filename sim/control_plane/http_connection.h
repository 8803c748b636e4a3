#pragma once

#include "sim_request.h"
#include "sim_response.h"

#include <QObject>
#include <QPointer>
#include <QTcpSocket>

#include <functional>

// One accepted HTTP/1.1 connection: parses requests one at a time (keep-alive, Content-Length
// bodies) and lets the handler answer now, later, as an open event stream, or not at all.
class HttpConnection final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HttpConnection)

public:
    using Handler = std::function<void(HttpConnection *, const SimRequest &)>;

    HttpConnection(QTcpSocket *socket, int listener, Handler handler, QObject *parent);
    ~HttpConnection() override;

    void sendResponse(const SimResponse &response);
    // Writes the head (chunked body) at once; the body is written with writeStreamChunk.
    void startStream(const SimResponse &head);
    void writeStreamChunk(const QByteArray &data);
    void endStream();
    // Writes the head with the full body's length but only the first `sentBytes` of the body;
    // the connection is then left open for a reset.
    void sendTruncated(const SimResponse &response, qsizetype sentBytes);
    // Drops the connection with a TCP reset.
    void reset();
    // Closes the connection cleanly without (further) answer.
    void closeNow();

    bool isStreaming() const { return m_streaming; }
    int listener() const { return m_listener; }

signals:
    void closed();

private:
    void onReadyRead();
    void processBuffer();
    void finishExchange();
    QByteArray headFor(const SimResponse &response, bool chunked) const;

    QPointer<QTcpSocket> m_socket;
    int m_listener;
    Handler m_handler;
    QByteArray m_buffer;
    bool m_busy = false;
    bool m_streaming = false;
    bool m_closeAfter = false;
    bool m_gone = false;
};
