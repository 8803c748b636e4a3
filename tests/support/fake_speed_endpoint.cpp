/*
 * Plays both a SOCKS5 proxy and the speed test service behind it, with replies chosen by the
 * script. Each accepted socket gets a Peer whose stage decides how its next bytes are read; direct
 * connections start at the mode header, past the SOCKS steps. The header starts the timed part of
 * a phase, and the port picks the phase: 1 sends data, 2 counts uploads, 3 echoes. Everything runs
 * from socket signals and timers, so the event loop must turn for anything to happen.
 */
#include "support/fake_speed_endpoint.h"

#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>

struct FakeSpeedEndpoint::Peer
{
    enum class Stage
    {
        greeting,
        request,
        header,
        phase,
        done
    };
    Stage stage = Stage::greeting;
    int port = 0; // endpoint port, once known
    QByteArray buffer;
    int echoes = 0;
    qint64 received = 0;
    // True until the upload window ends; later bytes go only into the overall total.
    bool counting = true;
    std::unique_ptr<QTimer> timer;
};

FakeSpeedEndpoint::FakeSpeedEndpoint()
    : FakeSpeedEndpoint(Script{})
{
}

FakeSpeedEndpoint::FakeSpeedEndpoint(Script script)
    : m_script(script)
{
    // With no port given, the system picks a free one, so endpoints in parallel tests don't
    // collide.
    m_socks.listen(QHostAddress::LocalHost);
    connect(&m_socks, &QTcpServer::newConnection, this, [this] { accept(&m_socks, 0); });
    for (int i = 0; i < 3; ++i) {
        m_direct[i].listen(QHostAddress::LocalHost);
        connect(&m_direct[i], &QTcpServer::newConnection, this,
                [this, i] { accept(&m_direct[i], i + 1); });
    }
}

FakeSpeedEndpoint::~FakeSpeedEndpoint()
{
    for (auto it = m_peers.begin(); it != m_peers.end(); ++it) {
        // Disconnecting first matters: abort() can emit disconnected, whose handler would remove
        // entries from m_peers during this loop.
        it.key()->disconnect(this);
        it.key()->abort();
    }
}

QString FakeSpeedEndpoint::socksAddress() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_socks.serverPort());
}

quint16 FakeSpeedEndpoint::directPort(int endpointPort) const
{
    return m_direct[endpointPort - 1].serverPort();
}

void FakeSpeedEndpoint::accept(QTcpServer *server, int directEndpointPort)
{
    while (QTcpSocket *socket = server->nextPendingConnection()) {
        auto peer = std::make_shared<Peer>();
        if (directEndpointPort != 0) {
            peer->stage = Peer::Stage::header;
            peer->port = directEndpointPort;
        }
        // The server owns its pending sockets; reparenting ties them to this object instead.
        socket->setParent(this);
        m_peers.insert(socket, peer);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onData(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_peers.remove(socket);
            socket->deleteLater();
        });
    }
}

void FakeSpeedEndpoint::onData(QTcpSocket *socket)
{
    const auto found = m_peers.constFind(socket);
    if (found == m_peers.cend())
        return;
    // Holds its own reference, since closing the socket below can remove the map entry while the
    // peer is still in use.
    std::shared_ptr<Peer> peer = *found;
    peer->buffer += socket->readAll();
    // One read may carry several stages, or only part of one. The loop goes on until a stage lacks
    // bytes, and the rest stays buffered for the next readyRead.
    for (;;) {
        switch (peer->stage) {
        case Peer::Stage::greeting:
            if (peer->buffer.size() < 3)
                return;
            peer->buffer.remove(0, 3);
            if (m_script.greeting == Greeting::silent) {
                peer->stage = Peer::Stage::done;
                return;
            }
            socket->write(m_script.greeting == Greeting::accept ? QByteArray::fromHex("0500")
                                                                : QByteArray::fromHex("05ff"));
            peer->stage = Peer::Stage::request;
            break;
        case Peer::Stage::request: {
            if (peer->buffer.size() < 10)
                return;
            const QByteArray request = peer->buffer.left(10);
            peer->buffer.remove(0, 10);
            m_requests.append(request);
            // In the 10-byte IPv4 request the port is the last two bytes, high byte first: 00 02
            // gives 2.
            peer->port = qFromBigEndian<quint16>(request.constData() + 8);
            if (m_script.reply == ConnectReply::closeFirst) {
                socket->disconnectFromHost();
                return;
            }
            const bool ok = m_script.reply == ConnectReply::succeed;
            socket->write(
                QByteArray::fromHex(ok ? "05000001c61200010001" : "05050001000000000000"));
            peer->stage = ok ? Peer::Stage::header : Peer::Stage::done;
            break;
        }
        case Peer::Stage::header:
            if (peer->buffer.size() < 4)
                return;
            m_headers.append(peer->buffer.left(4));
            m_headerPorts.append(peer->port);
            peer->stage = Peer::Stage::phase;
            // Needs the header appended above, as it reads the duration from the last entry of
            // m_headers.
            startPhase(socket, *peer);
            peer->buffer.remove(0, 4);
            break;
        case Peer::Stage::phase:
            if (peer->port == 3) {
                while (peer->buffer.size() >= 8) {
                    const QByteArray message = peer->buffer.left(8);
                    peer->buffer.remove(0, 8);
                    // Only the first echo is delayed; messages after it are answered at once and
                    // can overtake it.
                    if (peer->echoes == 0 && m_script.firstEchoDelayMs > 0) {
                        ++peer->echoes;
                        QTimer::singleShot(m_script.firstEchoDelayMs, socket,
                                           [socket, message] { socket->write(message); });
                        continue;
                    }
                    socket->write(message);
                    if (m_script.closeAfterFirstEcho && ++peer->echoes == 1) {
                        socket->flush();
                        socket->disconnectFromHost();
                        return;
                    }
                }
            } else if (peer->port == 2) {
                m_uploadTotal += peer->buffer.size();
                if (peer->counting) {
                    peer->received += peer->buffer.size();
                    m_uploadReceived += peer->buffer.size();
                }
                peer->buffer.clear();
            } else {
                peer->buffer.clear();
            }
            return;
        case Peer::Stage::done:
            peer->buffer.clear();
            return;
        }
    }
}

void FakeSpeedEndpoint::startPhase(QTcpSocket *socket, Peer &peer)
{
    // The header's second byte is the duration, read as unsigned and kept within 1 to 30: 0
    // becomes 1, 200 becomes 30. At 20 ms per second, 10 lasts 200 ms.
    const int seconds = std::clamp(int(quint8(m_headers.last().at(1))), 1, 30);
    const int lengthMs = seconds * m_script.msPerSecond;
    if (peer.port == 1) {
        if (m_script.download == Download::silent)
            return;
        peer.timer = std::make_unique<QTimer>();
        connect(peer.timer.get(), &QTimer::timeout, this, [this, socket] { pumpDownload(socket); });
        peer.timer->start(1);
        if (m_script.download == Download::forDuration)
            QTimer::singleShot(lengthMs, socket, [socket] { socket->disconnectFromHost(); });
    } else if (peer.port == 2) {
        // The window runs from the header, not from the first data byte. At its end the count
        // freezes and is sent as eight big-endian bytes, while the connection stays open.
        QTimer::singleShot(lengthMs, socket, [this, socket] {
            const auto found = m_peers.constFind(socket);
            if (found == m_peers.cend())
                return;
            (*found)->counting = false;
            if (!m_script.sendUploadCount)
                return;
            QByteArray count(8, '\0');
            qToBigEndian<qint64>((*found)->received, count.data());
            socket->write(count);
        });
    }
}

void FakeSpeedEndpoint::pumpDownload(QTcpSocket *socket)
{
    // Once a close has begun no more is queued, so the pending bytes can drain and the connection
    // can end.
    if (!m_peers.contains(socket) || socket->state() != QAbstractSocket::ConnectedState)
        return;
    static const QByteArray chunk(16 * 1024, 'd');
    // Tops the send buffer up to 64 KiB per tick, so a slow reader can't make it grow without
    // bound. The total counts bytes queued, not bytes delivered.
    while (socket->bytesToWrite() < 4 * chunk.size()) {
        socket->write(chunk);
        m_downloadSent += chunk.size();
    }
}
