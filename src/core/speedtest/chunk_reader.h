#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class ChunkStream;
class QTcpSocket;

// Reads one test connection's incoming bytes: buffered for exact reads until the rest is handed
// over as a stream. Waiters are woken by incoming bytes, written bytes, the end and errors.
class ChunkReader final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChunkReader)

public:
    // Subscribes at once to the connected `socket`, which must outlive the reader.
    explicit ChunkReader(QTcpSocket *socket, QObject *parent = nullptr);
    ~ChunkReader() override;

    // Exactly `n` bytes, or nothing when the connection ended first. A stored error, or no
    // bytes within `limit`, raises SpeedTestError.
    QCoro::Task<std::optional<QByteArray>> readExact(qsizetype n, std::chrono::milliseconds limit);
    // Waits until everything queued on the socket has been handed to the system; raises
    // SpeedTestError on an error, the end of the connection or after `limit`.
    QCoro::Task<void> waitForFlush(std::chrono::milliseconds limit);
    // The rest of the bytes, as they come; readExact is not used afterwards.
    ChunkStream *takeStream();

    bool ended() const { return m_ended; }
    std::optional<QString> error() const { return m_error; }

private:
    void onReadyRead();
    void onEnded();
    void onError();
    void wake();
    // Waits for the next wake-up; false when `limit` came first.
    QCoro::Task<bool> nextWake(std::chrono::milliseconds limit);

    QPointer<QTcpSocket> m_socket;
    QByteArray m_buffer;
    struct Waiter;
    std::unique_ptr<Waiter> m_waiter;
    bool m_ended = false;
    std::optional<QString> m_error;
    ChunkStream *m_stream = nullptr;
};
