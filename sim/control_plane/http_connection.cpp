/*
 * Turns the bytes of one socket into requests and writes the answers back. Incoming data collects
 * in m_buffer, and processBuffer cuts one complete request from it, sets m_busy and calls the
 * handler. The handler answers at once or later through sendResponse, or through startStream,
 * writeStreamChunk and endStream; these end in finishExchange, which either closes the connection
 * or frees it for the next buffered request. m_gone marks the end of the connection, after which
 * the writing methods do nothing and the object deletes itself from the event loop.
 */
#include "http_connection.h"

#include <QHostAddress>
#include <QTimer>

#include <sys/socket.h>

namespace {

// The head limit is tested while the blank line that ends the head has not arrived. The body limit
// is tested against the declared length, before the body is waited for; exactly 8 MiB still
// passes.
constexpr qsizetype maxHeadBytes = 64 * 1024;
constexpr qsizetype maxBodyBytes = 8 * 1024 * 1024;

// Clients act on the number, so a status without an entry, such as the 411 used below, just gets a
// neutral word.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 202:
        return "Accepted";
    case 204:
        return "No Content";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 409:
        return "Conflict";
    case 410:
        return "Gone";
    case 413:
        return "Payload Too Large";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    default:
        return "Status";
    }
}

// HTTP ends these responses at the blank line after the headers. A body sent anyway would be read
// as the start of the next response on a kept-alive connection.
bool statusHasNoBody(int status)
{
    return status == 204 || status == 304 || (status >= 100 && status < 200);
}

} // namespace

HttpConnection::HttpConnection(QTcpSocket *socket, int listener, Handler handler, QObject *parent)
    : QObject(parent)
    , m_socket(socket)
    , m_listener(listener)
    , m_handler(std::move(handler))
{
    // Makes the connection the owner of the socket, so both are destroyed together.
    socket->setParent(this);
    connect(socket, &QTcpSocket::readyRead, this, &HttpConnection::onReadyRead);
    // This handler and the error handler below can both run for one connection. m_gone lets only
    // the first emit closed() and schedule the deletion.
    connect(socket, &QTcpSocket::disconnected, this, [this] {
        if (m_gone)
            return;
        m_gone = true;
        emit closed();
        deleteLater();
    });
    // Covers errors that leave the socket unconnected before the disconnected handler has run.
    // Errors on a socket that is still connected are ignored here.
    connect(socket, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        if (m_socket && m_socket->state() == QAbstractSocket::UnconnectedState && !m_gone) {
            m_gone = true;
            emit closed();
            deleteLater();
        }
    });
    // Bytes that came in before readyRead was connected would raise no new signal. The read is
    // queued so that the handler is not called from inside the constructor.
    if (socket->bytesAvailable() > 0)
        QTimer::singleShot(0, this, &HttpConnection::onReadyRead);
}

HttpConnection::~HttpConnection() = default;

void HttpConnection::onReadyRead()
{
    if (!m_socket)
        return;
    // Data is stored even during an exchange; processBuffer leaves it alone until m_busy is
    // cleared.
    m_buffer.append(m_socket->readAll());
    processBuffer();
}

void HttpConnection::processBuffer()
{
    if (m_busy || m_gone || !m_socket)
        return;
    const qsizetype headEnd = m_buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        if (m_buffer.size() > maxHeadBytes) {
            // Answered once, then closed: the rest of an oversized head is never parsed.
            m_closeAfter = true;
            m_busy = true;
            m_buffer.clear();
            sendResponse(SimResponse::error(400, "bad_request", "request head too large"));
        }
        return;
    }
    // Splitting at the line feed leaves a carriage return on each line, which trimmed() removes.
    const QList<QByteArray> lines = m_buffer.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/1.")) {
        // Setting both flags before the answer makes finishExchange close the connection and leave
        // m_busy set, so nothing that arrives later is parsed.
        m_closeAfter = true;
        m_busy = true;
        sendResponse(SimResponse::error(400, "bad_request", "malformed request line"));
        return;
    }
    SimRequest request;
    request.method = requestLine[0];
    const QByteArray target = requestLine[1];
    // The target "/a?b=1" gives rawPath "/a" and query "b=1", without the question mark.
    const qsizetype q = target.indexOf('?');
    request.rawPath = QString::fromUtf8(q < 0 ? target : target.left(q));
    request.query = q < 0 ? QString() : QString::fromUtf8(target.mid(q + 1));
    request.listener = m_listener;
    request.peerAddress = m_socket->peerAddress().toString();
    qsizetype contentLength = 0;
    bool chunkedBody = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        // Lines without a colon, or with nothing before it, are skipped and do not fail the
        // request.
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.headers.append(qMakePair(name, value));
        if (name.compare("content-length", Qt::CaseInsensitive) == 0)
            contentLength = value.toLongLong();
        if (name.compare("transfer-encoding", Qt::CaseInsensitive) == 0)
            chunkedBody = value.toLower().contains("chunked");
        if (name.compare("connection", Qt::CaseInsensitive) == 0 &&
            value.toLower().contains("close"))
            m_closeAfter = true;
    }
    if (chunkedBody || contentLength < 0 || contentLength > maxBodyBytes) {
        // Every client request carries its whole body with a length.
        m_closeAfter = true;
        m_busy = true;
        m_buffer.clear();
        sendResponse(SimResponse::error(chunkedBody ? 411 : 413, "bad_request",
                                        "request body must have a bounded length"));
        return;
    }
    // The 4 is the length of the blank-line marker. If it was found at 40 and the declared length
    // is 10, the buffer must hold 54 bytes before the request is complete.
    const qsizetype bodyStart = headEnd + 4;
    // Nothing has been removed yet, so the head is simply parsed again when more bytes arrive.
    if (m_buffer.size() - bodyStart < contentLength)
        return;
    request.body = m_buffer.mid(bodyStart, contentLength);
    // Removes this request only; bytes of a following one stay for finishExchange to pick up.
    m_buffer.remove(0, bodyStart + contentLength);
    // Must come before the call: a handler that answers at once clears the flag through
    // finishExchange, and setting it afterwards would block the connection for good.
    m_busy = true;
    m_handler(this, request);
}

// Writes one kind of body framing at most: chunked, a length, or neither for a status without a
// body. m_closeAfter must have its final value by now, because it decides the Connection header.
QByteArray HttpConnection::headFor(const SimResponse &response, bool chunked) const
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                      reasonPhrase(response.status) + "\r\n";
    for (const auto &h : response.headers)
        head += h.first + ": " + h.second + "\r\n";
    if (chunked)
        head += "Transfer-Encoding: chunked\r\n";
    else if (!statusHasNoBody(response.status))
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    head += m_closeAfter ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
    head += "\r\n";
    return head;
}

void HttpConnection::sendResponse(const SimResponse &response)
{
    if (!m_socket || m_gone)
        return;
    m_socket->write(headFor(response, false));
    if (!statusHasNoBody(response.status))
        m_socket->write(response.body);
    m_socket->flush();
    finishExchange();
}

// finishExchange is not called, so m_busy stays set and no further request is read. A body of 100
// bytes with sentBytes 40 announces 100 and delivers 40, which leaves the client waiting.
void HttpConnection::sendTruncated(const SimResponse &response, qsizetype sentBytes)
{
    if (!m_socket || m_gone)
        return;
    m_closeAfter = true;
    m_socket->write(headFor(response, false));
    m_socket->write(response.body.left(sentBytes));
    m_socket->flush();
}

void HttpConnection::startStream(const SimResponse &head)
{
    if (!m_socket || m_gone)
        return;
    m_streaming = true;
    // A stream is the last exchange on its connection. The flag is set before headFor so that the
    // client is told so.
    m_closeAfter = true;
    m_socket->write(headFor(head, true));
    if (!head.body.isEmpty())
        writeStreamChunk(head.body);
    m_socket->flush();
}

void HttpConnection::writeStreamChunk(const QByteArray &data)
{
    // Empty data is dropped because a chunk of length zero is the end marker of the body.
    if (!m_socket || m_gone || !m_streaming || data.isEmpty())
        return;
    // The chunk size is written in hexadecimal: 26 bytes are announced as 1a.
    m_socket->write(QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n");
    m_socket->flush();
}

void HttpConnection::endStream()
{
    if (!m_socket || m_gone || !m_streaming)
        return;
    m_socket->write("0\r\n\r\n");
    m_socket->flush();
    // Makes a second call, or a late chunk, return without writing after the end marker.
    m_streaming = false;
    finishExchange();
}

void HttpConnection::finishExchange()
{
    if (m_closeAfter) {
        // Stays busy: bytes that still arrive on a closing connection are not requests.
        m_buffer.clear();
        closeNow();
        return;
    }
    m_busy = false;
    // A request that arrived early raises no new readyRead, so it has to be started here. Queuing
    // it keeps a run of buffered requests from nesting calls on the stack.
    if (!m_buffer.isEmpty())
        QTimer::singleShot(0, this, &HttpConnection::processBuffer);
}

void HttpConnection::reset()
{
    if (!m_socket || m_gone)
        return;
    // A zero linger time makes close() send RST instead of FIN.
    const qintptr fd = m_socket->socketDescriptor();
    if (fd >= 0) {
        linger lin{1, 0};
        ::setsockopt(int(fd), SOL_SOCKET, SO_LINGER, &lin, sizeof lin);
    }
    // Discards unsent data. The disconnected handler can run inside this call, which is why m_gone
    // is tested again before closed() is emitted.
    m_socket->abort();
    if (!m_gone) {
        m_gone = true;
        emit closed();
        deleteLater();
    }
}

void HttpConnection::closeNow()
{
    if (!m_socket || m_gone)
        return;
    // Qt writes out pending data before it disconnects, so an answer just written still reaches
    // the client. The disconnected handler then does the cleanup.
    m_socket->disconnectFromHost();
}
