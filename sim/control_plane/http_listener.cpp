/*
 * Accepts loopback connections and turns each one into an HttpConnection, plain or TLS, unless a
 * fault is set. DescriptorServer passes the raw descriptor to accept(), which applies the close
 * and reset faults before any HTTP object exists. Refusal works one step earlier, by closing the
 * listening socket, and the remembered port lets setFault open it again.
 */
#include "http_listener.h"

#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>

#include <sys/socket.h>

namespace {

// Hands each accepted descriptor to the listener, so TLS sockets can be made before any byte.
class DescriptorServer final : public QTcpServer
{
public:
    explicit DescriptorServer(std::function<void(qintptr)> onAccept)
        : m_onAccept(std::move(onAccept))
    {
    }

protected:
    void incomingConnection(qintptr descriptor) override { m_onAccept(descriptor); }

private:
    std::function<void(qintptr)> m_onAccept;
};

// Wrapping the descriptor in a local socket lets abort() close it. The zero linger time set before
// that turns the close into a TCP reset.
void resetDescriptor(qintptr descriptor)
{
    QTcpSocket socket;
    if (!socket.setSocketDescriptor(descriptor))
        return;
    linger lin{1, 0};
    ::setsockopt(int(descriptor), SOL_SOCKET, SO_LINGER, &lin, sizeof lin);
    socket.abort();
}

} // namespace

HttpListener::HttpListener(int index, HttpConnection::Handler handler, QObject *parent)
    : QObject(parent)
    , m_index(index)
    , m_handler(std::move(handler))
{
}

HttpListener::~HttpListener() = default;

void HttpListener::setTls(const Tls &tls)
{
    m_tls = tls;
}

bool HttpListener::listen(quint16 port)
{
    // A fresh server is built on each call, so listening can start again after a refusal.
    m_server = std::make_unique<DescriptorServer>([this](qintptr d) { accept(d); });
    if (!m_server->listen(QHostAddress::LocalHost, port)) {
        m_server.reset();
        return false;
    }
    // Read back from the server because port 0 lets the system choose; setFault needs the real
    // number to reopen the same port.
    m_port = m_server->serverPort();
    return true;
}

void HttpListener::setFault(SimListenerFault fault)
{
    if (fault == m_fault)
        return;
    const SimListenerFault previous = m_fault;
    m_fault = fault;
    if (fault == SimListenerFault::Refuse && m_server) {
        // Stops new connections only. Those already accepted have their own sockets and carry on.
        m_server->close();
    } else if (previous == SimListenerFault::Refuse && m_port != 0) {
        // Runs for any change away from Refuse, so going from Refuse to ResetOnAccept opens the
        // port again first.
        listen(m_port);
    }
}

void HttpListener::accept(qintptr descriptor)
{
    if (m_fault == SimListenerFault::ResetOnAccept) {
        resetDescriptor(descriptor);
        return;
    }
    if (m_fault == SimListenerFault::CloseOnAccept) {
        // The client sees its connection accepted and then closed without a byte of answer.
        QTcpSocket socket;
        if (socket.setSocketDescriptor(descriptor))
            socket.close();
        return;
    }
    if (m_tls) {
        auto socket = std::make_unique<QSslSocket>();
        if (!socket->setSocketDescriptor(descriptor))
            return;
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(m_tls->certificate);
        config.setPrivateKey(m_tls->key);
        // Clients are not asked for a certificate.
        config.setPeerVerifyMode(QSslSocket::VerifyNone);
        socket->setSslConfiguration(config);
        QSslSocket *raw = socket.get();
        connect(raw, &QSslSocket::sslErrors, raw,
                [raw](const QList<QSslError> &) { raw->abort(); });
        // The certificate and key must be set before this call, since the handshake uses them.
        // HttpConnection then reads and writes plain text through the same socket interface.
        raw->startServerEncryption();
        new HttpConnection(socket.release(), m_index, m_handler, this);
        return;
    }
    auto socket = std::make_unique<QTcpSocket>();
    if (!socket->setSocketDescriptor(descriptor))
        return;
    // The listener becomes the parent and so the owner. The connection deletes itself earlier if
    // its socket disconnects.
    new HttpConnection(socket.release(), m_index, m_handler, this);
}
