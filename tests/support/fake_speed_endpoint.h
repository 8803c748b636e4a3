#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTcpServer>

#include <memory>

class QTcpSocket;
class QTimer;

// A loopback SOCKS5 listener with the benchmarking endpoint behind it, and the same endpoint on
// three direct ports, scripted to misbehave in the ways the stand-in core never does. Runs on
// the test's event loop.
class FakeSpeedEndpoint final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FakeSpeedEndpoint)

public:
    enum class Greeting
    {
        accept,
        refuse, // 05 FF
        silent,
    };
    enum class ConnectReply
    {
        succeed,
        refuse, // reply code 5
        closeFirst,
    };
    enum class Download
    {
        forDuration, // sends for the header's duration, then closes
        endless,
        silent, // neither sends nor closes
    };

    struct Script
    {
        Greeting greeting = Greeting::accept;
        ConnectReply reply = ConnectReply::succeed;
        bool closeAfterFirstEcho = false;
        int firstEchoDelayMs = 0;
        Download download = Download::forDuration;
        bool sendUploadCount = true;
        int msPerSecond = 20; // one header second
    };

    FakeSpeedEndpoint();
    explicit FakeSpeedEndpoint(Script script);
    ~FakeSpeedEndpoint() override;

    QString socksAddress() const; // "127.0.0.1:<port>"
    // The direct port that stands for the endpoint's port 1, 2 or 3.
    quint16 directPort(int endpointPort) const;

    // Mode headers in the order they came, and the ports (1..3) they came on.
    QList<QByteArray> headers() const { return m_headers; }
    QList<int> headerPorts() const { return m_headerPorts; }
    // Upload bytes inside the counting window, and all of them up to the connection's end.
    qint64 uploadReceived() const { return m_uploadReceived; }
    qint64 uploadTotal() const { return m_uploadTotal; }
    qint64 downloadSent() const { return m_downloadSent; }
    // The CONNECT requests as received (10 bytes each).
    QList<QByteArray> connectRequests() const { return m_requests; }

private:
    struct Peer;
    void accept(QTcpServer *server, int directEndpointPort);
    void onData(QTcpSocket *socket);
    void startPhase(QTcpSocket *socket, Peer &peer);
    void pumpDownload(QTcpSocket *socket);

    Script m_script;
    QTcpServer m_socks;
    QTcpServer m_direct[3];
    QHash<QTcpSocket *, std::shared_ptr<Peer>> m_peers;
    QList<QByteArray> m_headers;
    QList<int> m_headerPorts;
    QList<QByteArray> m_requests;
    qint64 m_uploadReceived = 0;
    qint64 m_uploadTotal = 0;
    qint64 m_downloadSent = 0;
};
