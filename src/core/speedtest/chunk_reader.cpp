#include "speedtest/chunk_reader.h"

#include "speedtest/chunk_stream.h"
#include "speedtest/speed_test_error.h"
#include "util/shared_outcome.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTimer>

struct ChunkReader::Waiter
{
    SharedOutcome<bool> woken;
};

ChunkReader::ChunkReader(QTcpSocket *socket, QObject *parent)
    : QObject(parent)
    , m_socket(socket)
{
    connect(socket, &QTcpSocket::readyRead, this, &ChunkReader::onReadyRead);
    connect(socket, &QTcpSocket::bytesWritten, this, &ChunkReader::wake);
    connect(socket, &QTcpSocket::disconnected, this, &ChunkReader::onEnded);
    connect(socket, &QTcpSocket::errorOccurred, this, &ChunkReader::onError);
    if (socket->bytesAvailable() > 0)
        onReadyRead();
}

ChunkReader::~ChunkReader() = default;

void ChunkReader::onReadyRead()
{
    if (!m_socket)
        return;
    const QByteArray data = m_socket->readAll();
    if (data.isEmpty())
        return;
    if (m_stream) {
        m_stream->add(data);
        return;
    }
    m_buffer.append(data);
    wake();
}

void ChunkReader::onEnded()
{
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
    if (m_socket->error() == QAbstractSocket::RemoteHostClosedError) {
        onEnded();
        return;
    }
    if (!m_error)
        m_error = m_socket->errorString();
    wake();
    if (m_stream)
        m_stream->fail(*m_error);
}

void ChunkReader::wake()
{
    if (!m_waiter)
        return;
    SharedOutcome<bool> waiter = m_waiter->woken;
    m_waiter.reset();
    waiter.setValue(true);
}

QCoro::Task<bool> ChunkReader::nextWake(std::chrono::milliseconds limit)
{
    if (!m_waiter)
        m_waiter = std::make_unique<Waiter>();
    SharedOutcome<bool> waiter = m_waiter->woken;
    QTimer::singleShot(limit, this, [waiter]() mutable { waiter.setValue(false); });
    const bool woken = co_await waiter;
    if (!woken && m_waiter && m_waiter->woken.sameAs(waiter))
        m_waiter.reset();
    co_return woken;
}

QCoro::Task<std::optional<QByteArray>> ChunkReader::readExact(qsizetype n,
                                                              std::chrono::milliseconds limit)
{
    QElapsedTimer waited;
    waited.start();
    while (m_buffer.size() < n) {
        if (m_error)
            throw SpeedTestError(*m_error);
        if (m_ended)
            co_return std::nullopt;
        const auto left = limit - std::chrono::milliseconds(waited.elapsed());
        bool woken = false;
        if (left.count() > 0)
            woken = co_await nextWake(left);
        if (!woken && m_buffer.size() < n && !m_ended && !m_error)
            throw SpeedTestError(QStringLiteral("read timed out after %1 ms").arg(limit.count()),
                                 true);
    }
    QByteArray head = m_buffer.left(n);
    m_buffer.remove(0, n);
    co_return head;
}

QCoro::Task<void> ChunkReader::waitForFlush(std::chrono::milliseconds limit)
{
    QElapsedTimer waited;
    waited.start();
    while (m_socket && m_socket->bytesToWrite() > 0) {
        if (m_error)
            throw SpeedTestError(*m_error);
        if (m_ended)
            throw SpeedTestError(QStringLiteral("connection closed while sending"));
        const auto left = limit - std::chrono::milliseconds(waited.elapsed());
        bool woken = false;
        if (left.count() > 0)
            woken = co_await nextWake(left);
        if (!woken && m_socket && m_socket->bytesToWrite() > 0)
            throw SpeedTestError(QStringLiteral("write timed out after %1 ms").arg(limit.count()),
                                 true);
    }
    if (m_error)
        throw SpeedTestError(*m_error);
}

ChunkStream *ChunkReader::takeStream()
{
    m_stream = new ChunkStream(this);
    QPointer<ChunkStream> stream = m_stream;
    if (!m_buffer.isEmpty()) {
        const QByteArray held = m_buffer;
        m_buffer.clear();
        QTimer::singleShot(0, m_stream, [stream, held] {
            if (stream)
                stream->add(held);
        });
    }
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
