/*
 * Lets coroutines read exact byte counts from a socket and wait for its writes to drain, each
 * under a time limit. Socket signals fill m_buffer or set the ended and error states, then wake
 * the one waiter; the waiting loop checks the state again and decides whether to go on. takeStream
 * ends this phase: from then on arriving bytes, the end and errors go to the ChunkStream. Both
 * waits share one timer and one expiry flag, so they must not overlap.
 */
#include "speedtest/chunk_reader.h"

#include "speedtest/chunk_stream.h"
#include "speedtest/speed_test_error.h"
#include "util/shared_outcome.h"

#include <QDebug>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

// The outcome that a suspended wait awaits; wake() completes it.
struct ChunkReader::Waiter
{
    SharedOutcome<bool> woken;
};

ChunkReader::ChunkReader(QTcpSocket *socket, QObject *parent)
    : QObject(parent)
    , m_socket(socket)
{
    // One timer for the whole of each wait, however often the wait wakes up.
    m_waitLimit.setSingleShot(true);
    m_waitLimit.setTimerType(Qt::PreciseTimer); // a coarse timer may fire before the limit
    connect(&m_waitLimit, &QTimer::timeout, this, [this] {
        m_waitExpired = true;
        wake(false);
    });
    connect(socket, &QTcpSocket::readyRead, this, &ChunkReader::onReadyRead);
    // Progress for waitForFlush. A readExact woken by it finds too few bytes and waits again.
    connect(socket, &QTcpSocket::bytesWritten, this, [this] { wake(); });
    connect(socket, &QTcpSocket::disconnected, this, &ChunkReader::onEnded);
    connect(socket, &QTcpSocket::errorOccurred, this, &ChunkReader::onError);
    // Bytes that arrived before the connections were made raise no new readyRead, so they are
    // collected here.
    if (socket->bytesAvailable() > 0)
        onReadyRead();
}

// Defaulted here because destroying m_waiter needs the complete Waiter type, which is defined in
// this file.
ChunkReader::~ChunkReader() = default;

void ChunkReader::onReadyRead()
{
    // A socket closed by our own side reports its end after it stopped being readable.
    if (!m_socket || !m_socket->isReadable())
        return;
    const QByteArray data = m_socket->readAll();
    if (data.isEmpty())
        return;
    if (m_stream) {
        m_stream->add(data);
        return;
    }
    // Before the hand-over the endpoint only answers what was asked; anything it sends on its
    // own beyond the limit is dropped rather than held.
    const qsizetype room = std::max<qsizetype>(0, bufferLimit - m_buffer.size());
    // The flag limits the message to one per reader, however many bytes are dropped afterwards.
    if (data.size() > room && !m_dropping) {
        m_dropping = true;
        qInfo().noquote() << QStringLiteral(
                                 "[speed_test] the endpoint sent more than %1 unrequested "
                                 "bytes; dropping the rest")
                                 .arg(bufferLimit);
    }
    m_buffer.append(data.left(room));
    wake();
}

void ChunkReader::onEnded()
{
    // A remote close can arrive both as an error and as a disconnect; the second one stops here.
    if (m_ended)
        return;
    onReadyRead(); // bytes that came just before the end
    m_ended = true;
    wake();
    if (m_stream)
        m_stream->close();
}

void ChunkReader::onError()
{
    if (!m_socket)
        return;
    // The peer closing the connection is an ordinary end, so readExact answers it with nullopt and
    // does not throw.
    if (m_socket->error() == QAbstractSocket::RemoteHostClosedError) {
        onEnded();
        return;
    }
    // The first error is kept, as later ones are often just its consequences.
    if (!m_error)
        m_error = m_socket->errorString();
    wake();
    if (m_stream)
        m_stream->fail(*m_error);
}

void ChunkReader::wake(bool woken)
{
    if (!m_waiter)
        return;
    // The waiter is cleared before its value is set, because the resumed coroutine may call
    // nextWake again at once and its new waiter must not be discarded.
    SharedOutcome<bool> waiter = m_waiter->woken;
    m_waiter.reset();
    waiter.setValue(woken);
}

void ChunkReader::startWait(std::chrono::milliseconds limit)
{
    // A limit of zero or less counts as expired from the start: what is already buffered can still
    // be returned, but nothing is waited for.
    m_waitExpired = limit.count() <= 0;
    if (!m_waitExpired)
        m_waitLimit.start(limit);
}

void ChunkReader::endWait()
{
    m_waitLimit.stop();
    m_waitExpired = false;
}

QCoro::Task<bool> ChunkReader::nextWake()
{
    // Catches a timeout that fired while nobody was waiting. Other wakes need no such flag, since
    // the callers check their condition again before each wait.
    if (m_waitExpired)
        co_return false;
    if (!m_waiter)
        m_waiter = std::make_unique<Waiter>();
    SharedOutcome<bool> waiter = m_waiter->woken;
    const bool woken = co_await waiter;
    co_return woken;
}

// Returns exactly n bytes, or nullopt if the connection ends first. Buffered bytes are checked
// before the error and the end, so data received before a failure is still delivered. Asking for
// 10 with 4 held and 9 more arriving returns 10 and keeps 3 for the next call.
QCoro::Task<std::optional<QByteArray>> ChunkReader::readExact(qsizetype n,
                                                              std::chrono::milliseconds limit)
{
    startWait(limit);
    const auto finish = qScopeGuard([this] { endWait(); });
    while (m_buffer.size() < n) {
        if (m_error)
            throw SpeedTestError(*m_error);
        if (m_ended)
            co_return std::nullopt;
        const bool woken = co_await nextWake();
        // The state is checked again because bytes, an end or an error may have come in by the
        // time the coroutine resumes; those are handled by the loop and are not a timeout.
        if (!woken && m_buffer.size() < n && !m_ended && !m_error)
            throw SpeedTestError(QStringLiteral("read timed out after %1 ms").arg(limit.count()),
                                 true);
    }
    QByteArray head = m_buffer.left(n);
    m_buffer.remove(0, n);
    co_return head;
}

// Unlike readExact, an end of the connection is an error here while bytes are still unsent.
QCoro::Task<void> ChunkReader::waitForFlush(std::chrono::milliseconds limit)
{
    startWait(limit);
    const auto finish = qScopeGuard([this] { endWait(); });
    while (m_socket && m_socket->bytesToWrite() > 0) {
        if (m_error)
            throw SpeedTestError(*m_error);
        if (m_ended)
            throw SpeedTestError(QStringLiteral("connection closed while sending"));
        const bool woken = co_await nextWake();
        if (!woken && m_socket && m_socket->bytesToWrite() > 0)
            throw SpeedTestError(QStringLiteral("write timed out after %1 ms").arg(limit.count()),
                                 true);
    }
    if (m_error)
        throw SpeedTestError(*m_error);
}

ChunkStream *ChunkReader::takeStream()
{
    // From here onReadyRead passes new bytes to the stream, so readExact must not be used any
    // more.
    m_stream = new ChunkStream(this);
    QPointer<ChunkStream> stream = m_stream;
    if (!m_buffer.isEmpty()) {
        const QByteArray held = m_buffer;
        m_buffer.clear();
        // Delivered from the event loop, not at once, so the caller can connect to the returned
        // stream before the first bytes reach it.
        QTimer::singleShot(0, m_stream, [stream, held] {
            if (stream)
                stream->add(held);
        });
    }
    // An end or error from before the hand-over would not be signalled again, so it is repeated to
    // the stream. It is queued after the held bytes, which therefore arrive first.
    if (m_ended) {
        QTimer::singleShot(0, m_stream, [stream] {
            if (stream)
                stream->close();
        });
    } else if (m_error) {
        const QString error = *m_error;
        QTimer::singleShot(0, m_stream, [stream, error] {
            if (stream)
                stream->fail(error);
        });
    }
    return m_stream;
}
