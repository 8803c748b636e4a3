#pragma once

#include "http_connection.h"
#include "sim_fault.h"

#include <QHostAddress>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>

#include <memory>

class QTcpServer;

// One loopback HTTP(S) listener of the simulator. It can be told to refuse, close or reset
// connections as a whole; requests go to the handler through HttpConnection.
class HttpListener final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HttpListener)

public:
    struct Tls
    {
        QSslCertificate certificate;
        QSslKey key;
    };

    HttpListener(int index, HttpConnection::Handler handler, QObject *parent = nullptr);
    ~HttpListener() override;

    void setTls(const Tls &tls);
    bool listen(quint16 port);
    quint16 port() const { return m_port; }
    bool isTls() const { return m_tls.has_value(); }
    int index() const { return m_index; }

    void setFault(SimListenerFault fault);
    SimListenerFault fault() const { return m_fault; }

private:
    void accept(qintptr descriptor);

    int m_index;
    HttpConnection::Handler m_handler;
    std::optional<Tls> m_tls;
    std::unique_ptr<QTcpServer> m_server;
    quint16 m_port = 0;
    SimListenerFault m_fault = SimListenerFault::None;
};
