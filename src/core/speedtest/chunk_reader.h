#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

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
    // The most bytes held for exact reads; an endpoint that sends more than it was asked for
    // loses the rest.
    static constexpr qsizetype bufferLimit = 65'536;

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
    qsizetype buffered() const { return m_buffer.size(); }
    std::optional<QString> error() const { return m_error; }

private:
    void onReadyRead();
    void onEnded();
    void onError();
    void wake(bool woken = true);
    // One wait's limit, from its start to its end.
    void startWait(std::chrono::milliseconds limit);
    void endWait();
    // Waits for the next wake-up; false once the wait's limit has passed.
    QCoro::Task<bool> nextWake();

    QPointer<QTcpSocket> m_socket;
    QByteArray m_buffer;
    struct Waiter;
    std::unique_ptr<Waiter> m_waiter;
    bool m_ended = false;
    bool m_dropping = false;
    std::optional<QString> m_error;
    ChunkStream *m_stream = nullptr;
    QTimer m_waitLimit;
    bool m_waitExpired = false;
};
