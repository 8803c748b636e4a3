#include "speedtest/chunk_reader.h"

#include "support/await_task.h"

#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace std::chrono_literals;

namespace {
// Our side of a connection on loopback and the endpoint's.
struct LoopbackPair
{
    QTcpServer server;
    QTcpSocket client;
    std::unique_ptr<QTcpSocket> endpoint;

    bool connect()
    {
        if (!server.listen(QHostAddress::LocalHost, 0))
            return false;
        client.connectToHost(QHostAddress::LocalHost, server.serverPort());
        if (!QTest::qWaitFor([this] { return server.hasPendingConnections(); }))
            return false;
        endpoint.reset(server.nextPendingConnection());
        return QTest::qWaitFor(
            [this] { return client.state() == QAbstractSocket::ConnectedState; });
    }
};
} // namespace

// The reader of one speed-test connection.
class TestChunkReader final : public QObject
{
    Q_OBJECT

private slots:
    void bytesNobodyAskedForAreCapped()
    {
        LoopbackPair pair;
        QVERIFY(pair.connect());
        ChunkReader reader(&pair.client);

        // An endpoint that floods a phase which only reads echoes or a count.
        QTest::ignoreMessage(QtInfoMsg, "[speed_test] the endpoint sent more than 65536 "
                                        "unrequested bytes; dropping the rest");
        const QByteArray flood = QByteArray("12345678") + QByteArray(1 << 20, 'x');
        pair.endpoint->write(flood);
        QTRY_COMPARE(pair.endpoint->bytesToWrite(), 0);
        QTRY_COMPARE(reader.buffered(), ChunkReader::bufferLimit);
        QTest::qWait(30); // the rest of the flood arrives and is dropped
        QCOMPARE(reader.buffered(), ChunkReader::bufferLimit);

        // What was asked for first is still read in order.
        QCOMPARE(awaitTask(reader.readExact(8, 1s)), std::optional(QByteArray("12345678")));
    }

    // Our own side closes the connection (a stopped test): the waiting read ends without a
    // result, and the end reported after the close reads nothing from the closed socket.
    void closingOurSideEndsAWaitingReadQuietly()
    {
        LoopbackPair pair;
        QVERIFY(pair.connect());
        ChunkReader reader(&pair.client);

        QTest::failOnWarning(QRegularExpression(u".*"_qs));
        QTimer::singleShot(0, &pair.client, [&pair] { pair.client.close(); });
        QCOMPARE(awaitTask(reader.readExact(8, 1s)), std::optional<QByteArray>());
    }
};

QTEST_GUILESS_MAIN(TestChunkReader)
#include "tst_chunk_reader.moc"
