#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUrl>

// A loopback HTTP server that accepts every connection and then stalls: it sends nothing at all,
// or a 200 head whose announced body never comes. Tests see whether the client gave its
// connections up.
class StallingHttpServer final : public QObject
{
public:
    enum class Stall
    {
        beforeHead,
        inBody,
    };

    explicit StallingHttpServer(Stall stall)
        : m_stall(stall)
    {
        QVERIFY(m_server.listen(QHostAddress::LocalHost, 0));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                m_accepted.append(socket);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    QByteArray received = socket->property("received").toByteArray();
                    received += socket->readAll();
                    socket->setProperty("received", received);
                    if (!received.contains("\r\n\r\n") || socket->property("requested").toBool())
                        return;
                    socket->setProperty("requested", true);
                    ++m_requests;
                    if (m_stall == Stall::inBody) {
                        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                      "Content-Length: 64\r\n\r\n{");
                        socket->flush();
                    }
                });
            }
        });
    }

    QUrl url(const QString &path = QString()) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()) + path);
    }
    QString baseUrl() const { return url().toString(); }

    int accepted() const { return int(m_accepted.size()); }
    // Request heads received so far.
    int requests() const { return m_requests; }
    // Connections that carried a request and that the client still holds open. (An idle
    // connection the client keeps for later use carries none.)
    int open() const
    {
        int count = 0;
        for (const QPointer<QTcpSocket> &socket : m_accepted) {
            if (socket && socket->property("requested").toBool() &&
                socket->state() == QAbstractSocket::ConnectedState)
                ++count;
        }
        return count;
    }

private:
    Stall m_stall;
    QTcpServer m_server;
    QList<QPointer<QTcpSocket>> m_accepted;
    int m_requests = 0;
};
