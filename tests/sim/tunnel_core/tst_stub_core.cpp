// Drives the stand-in core through its C exports, as the client's binding does.
#include "support/stub_core.h"

#include "config_signing.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

namespace {

using NoArg = char *(*)();
using OneArg = char *(*)(char *);
using TwoArgs = char *(*)(char *, char *);
using ThreeArgs = char *(*)(char *, char *, char *);
using FiveArgs = char *(*)(char *, char *, char *, char *, char *);
using IntArg = char *(*)(std::int32_t);
using IntResult = std::int32_t (*)();
using FreeFn = void (*)(char *);

// Accepts connections on 127.0.0.1 and echoes what it reads, on its own thread.
class EchoServer final
{
public:
    // The zeroed address leaves the port at 0, so the kernel picks a free one. Binding and
    // listening finish before the thread starts, so port() is valid and clients can connect as
    // soon as the constructor returns, even if accept() has not run yet.
    EchoServer()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        ::listen(m_fd, 4);
        // getsockname() overwrites addr with the address really bound, which is where the chosen
        // port comes from.
        socklen_t length = sizeof addr;
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&addr), &length);
        m_port = ntohs(addr.sin_port);
        m_thread = std::thread([this] {
            // Clients are served one at a time. A second one is queued in the listen backlog,
            // already connected from its own side, until the first closes.
            for (;;) {
                const int client = ::accept(m_fd, nullptr, nullptr);
                // A failing accept() is the signal to end the thread; the destructor causes it by
                // shutting the socket down.
                if (client < 0)
                    return;
                char buffer[4096];
                ssize_t n;
                // recv() gives 0 on an orderly close and -1 on an error, and both end this client.
                // MSG_NOSIGNAL keeps a send to a vanished peer from raising SIGPIPE, which would
                // kill the whole test process.
                while ((n = ::recv(client, buffer, sizeof buffer, 0)) > 0)
                    ::send(client, buffer, static_cast<size_t>(n), MSG_NOSIGNAL);
                ::close(client);
            }
        });
    }
    // The shutdown comes first because it wakes a thread blocked in accept(), which close() alone
    // need not do on Linux. A client that is still connected keeps the thread in recv(), and the
    // join then waits until that client closes.
    ~EchoServer()
    {
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
        m_thread.join();
    }
    // The thread captures this, so the object must stay at its address.
    Q_DISABLE_COPY_MOVE(EchoServer)
    quint16 port() const { return m_port; }

private:
    int m_fd = -1;
    quint16 m_port = 0;
    std::thread m_thread;
};

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Port 0 in the default asks for a free port, so a test has to read the real address from
// TavrinGetListenAddr after the start.
QByteArray tunnelConfig(const QString &listen = QStringLiteral("127.0.0.1:0"))
{
    return json({{QStringLiteral("server"), QStringLiteral("127.0.0.1:9")},
                 {QStringLiteral("transport"), QStringLiteral("obfs")},
                 {QStringLiteral("psk"), QStringLiteral("very-secret-psk")},
                 {QStringLiteral("listen"), listen},
                 {QStringLiteral("kill_switch"), true}});
}

// Opens a SOCKS5 stream through the relay; returns the reply code or -1.
int socksConnect(QTcpSocket &socket, const QString &listen, const QByteArray &targetAddress,
                 quint16 targetPort, bool domain = false)
{
    const auto colon = listen.lastIndexOf(u':');
    socket.connectToHost(listen.left(colon), listen.mid(colon + 1).toUShort());
    if (!socket.waitForConnected(2000))
        return -1;
    // SOCKS5 greeting: version 5, one method offered, method 0 (no authentication). The relay must
    // answer 05 00 to accept it.
    socket.write(QByteArray::fromHex("050100"));
    // TCP may deliver the answer in pieces, so this gathers until two bytes are there. On a
    // timeout or disconnect the loop ends, and the short read fails the comparison below.
    while (socket.bytesAvailable() < 2 && socket.waitForReadyRead(2000)) {
    }
    if (socket.read(2) != QByteArray::fromHex("0500"))
        return -1;
    // Version 5, command 1 (CONNECT), reserved byte 0; the address type follows.
    QByteArray request = QByteArray::fromHex("050100");
    if (domain) {
        // Address type 3 is a name preceded by one length byte, so it can hold at most 255 bytes.
        request += char(3);
        request += char(targetAddress.size());
        request += targetAddress;
    } else {
        // Address type 1 takes exactly four raw bytes in network order and no length, so 7f000001
        // stands for 127.0.0.1.
        request += char(1);
        request += targetAddress;
    }
    // The port goes out high byte first: 443 becomes 01 BB.
    request += char(targetPort >> 8);
    request += char(targetPort & 0xFF);
    socket.write(request);
    // Ten bytes are a reply with an IPv4 bound address: four of header, four of address, two of
    // port. A reply with a longer address form would leave bytes in the socket.
    while (socket.bytesAvailable() < 10 && socket.waitForReadyRead(2000)) {
    }
    const QByteArray reply = socket.read(10);
    // The second byte is the reply code. Going through unsigned char keeps codes above 127
    // positive, so -1 can only mean that the exchange itself broke off.
    return reply.size() == 10 ? static_cast<unsigned char>(reply[1]) : -1;
}

} // namespace

// Each test calls the exports of one shared library instance, whose state outlives a single call.
// Results pass through take(), which needs m_free, so initTestCase() has to succeed before any
// other test can run.
class TestStubCore : public QObject
{
    Q_OBJECT

private:
    StubCore m_stub;
    // Null until initTestCase() resolves it; take() must not see a non-null result before that.
    FreeFn m_free = nullptr;

    // Nothing checks Fn against the real export, because resolve() yields an untyped pointer; the
    // caller must name the exact signature. A missing export aborts the run, since there would be
    // nothing valid to call.
    template<typename Fn>
    Fn fn(const char *name)
    {
        auto f = reinterpret_cast<Fn>(m_stub.resolve(name));
        if (!f)
            qFatal("stand-in core lacks %s", name);
        return f;
    }
    // Copies a result and releases it, as the binding does.
    QByteArray take(char *text)
    {
        // Null becomes a null QByteArray, which compares equal to an empty one. Checks against
        // QByteArray() therefore accept both null and "", and a test that cares must look at the
        // raw pointer.
        if (!text)
            return QByteArray();
        // The copy runs up to the terminating zero and has to be made before the release, after
        // which text is no longer valid.
        QByteArray copy(text);
        m_free(text);
        return copy;
    }
    QByteArray call(const char *name) { return take(fn<NoArg>(name)()); }
    // The argument is taken by value so that data() hands the export a writable buffer of its own
    // that lives until the call is over.
    QByteArray call(const char *name, QByteArray a) { return take(fn<OneArg>(name)(a.data())); }
    // An answer that is not a JSON object gives an empty object, whose fields read as 0, false or
    // "". Tests that need the exact text use call() instead.
    QJsonObject stats() { return QJsonDocument::fromJson(call("TavrinGetStats")).object(); }

private slots:
    // A failed load returns here before fn() could abort, and Qt Test then skips the other tests.
    void initTestCase()
    {
        QVERIFY2(m_stub.isLoaded(), qPrintable(m_stub.loadError()));
        m_free = fn<FreeFn>("TavrinFreeString");
    }
    // Qt Test runs init() and cleanup() around each test function and each data row, also when a
    // check fails, so scripts, counters or an open tunnel do not leak into the next one.
    void init() { m_stub.reset(); }
    void cleanup() { m_stub.reset(); }

    void exportsAreTheCoreInterface()
    {
        const char *names[] = {"TavrinFreeString",
                               "TavrinGetConnectionState",
                               "TavrinRecoverNetworking",
                               "TavrinStartDesktopVPN",
                               "TavrinStartTunnel",
                               "TavrinStopTunnel",
                               "TavrinGetStats",
                               "TavrinGetListenAddr",
                               "TavrinSetKillSwitch",
                               "TavrinSetDNSUpstream",
                               "TavrinUpdateStrategies",
                               "TavrinVerifyConfig",
                               "TavrinUpdateSplitTunnel",
                               "TavrinSetUserPolicyOverlay",
                               "TavrinGetPolicyStatus",
                               "TavrinGetPolicyCategoryRules",
                               "TavrinSetPolicyCategoryEnabled",
                               "TavrinTestConnection",
                               "TavrinTestConnectionFull",
                               "TavrinInstallAutostart",
                               "TavrinUninstallAutostart",
                               "TavrinIsAutostartInstalled",
                               "TavrinStubControl"};
        for (const char *name : names)
            QVERIFY2(m_stub.resolve(name), name);

        // The second library lacks one export. Finding TavrinGetStats in it first shows that the
        // null for TavrinGetListenAddr comes from that gap and not from a lookup that fails
        // altogether.
        QLibrary variant(StubCore::missingExportLibraryPath());
        QVERIFY2(variant.load(), qPrintable(variant.errorString()));
        QVERIFY(variant.resolve("TavrinGetStats"));
        QVERIFY(!variant.resolve("TavrinGetListenAddr"));
    }

    // Follows one tunnel from idle to running and back to idle, with real traffic in between. The
    // echo server is declared before the sockets, so they are destroyed first and its join can
    // finish.
    void tunnelRelaysThroughSocksAndCountsBytes()
    {
        EchoServer echo;
        QCOMPARE(call("TavrinGetStats"), QByteArray("{}"));
        QCOMPARE(call("TavrinGetListenAddr"), QByteArray());

        QCOMPARE(call("TavrinStartTunnel", tunnelConfig()), QByteArray());
        const QString listen = QString::fromUtf8(call("TavrinGetListenAddr"));
        // The configuration asked for port 0; the reported address must carry the port that was
        // really bound.
        QVERIFY2(listen.startsWith(QStringLiteral("127.0.0.1:")) &&
                     !listen.endsWith(QStringLiteral(":0")),
                 qPrintable(listen));
        QCOMPARE(call("TavrinGetConnectionState"), QByteArray("connected"));

        QTcpSocket socket;
        // Reply code 0 is success in SOCKS5.
        QCOMPARE(socksConnect(socket, listen, QByteArray::fromHex("7f000001"), echo.port()), 0);
        const QByteArray payload = "hello through the tunnel";
        socket.write(payload);
        QByteArray echoed;
        // The echo may come back in several reads; two seconds without data end the loop and let
        // the comparison fail.
        while (echoed.size() < payload.size() && socket.waitForReadyRead(2000))
            echoed += socket.readAll();
        QCOMPARE(echoed, payload);

        // The counter is polled because nothing orders its update before the client's read. The
        // payload is 24 bytes, and since the echo can only follow the upload, both directions
        // should show 24 once this one does.
        QTRY_COMPARE_WITH_TIMEOUT(stats().value(QStringLiteral("bytes_down")).toInt(),
                                  int(payload.size()), 2000);
        // One snapshot serves all the checks below, so they describe the same moment.
        const QJsonObject frame = stats();
        QCOMPARE(frame.value(QStringLiteral("bytes_up")).toInt(), int(payload.size()));
        QCOMPARE(frame.value(QStringLiteral("connected")).toBool(), true);
        QCOMPARE(frame.value(QStringLiteral("conn_state")).toString(), QStringLiteral("connected"));
        QCOMPARE(frame.value(QStringLiteral("transport")).toString(), QStringLiteral("obfs"));
        QCOMPARE(frame.value(QStringLiteral("kill_switch")).toBool(), true);
        QCOMPARE(frame.value(QStringLiteral("kill_switch_armed")).toBool(), true);
        QCOMPARE(frame.value(QStringLiteral("active_streams")).toInt(), 1);
        QCOMPARE(frame.value(QStringLiteral("connection_count")).toInt(), 1);
        QVERIFY(frame.contains(QStringLiteral("uptime_seconds")));

        // Only loopback targets are relayed; a name is never looked up.
        QTcpSocket outside;
        // The bytes 0a000001 are 10.0.0.1. Reply code 2 means that the connection is not allowed
        // by the rules.
        QCOMPARE(socksConnect(outside, listen, QByteArray::fromHex("0a000001"), 80), 2);
        QTcpSocket named;
        QCOMPARE(socksConnect(named, listen, "example.com", 80, true), 2);
        QTcpSocket local;
        // The first stream still occupies the echo thread, so this connect completes through the
        // listen backlog. It needs no echo, just the reply code.
        QCOMPARE(socksConnect(local, listen, "localhost", echo.port(), true), 0);

        QCOMPARE(call("TavrinStopTunnel"), QByteArray());
        QCOMPARE(call("TavrinGetStats"), QByteArray("{}"));
        QCOMPARE(call("TavrinGetListenAddr"), QByteArray());
        QCOMPARE(call("TavrinGetConnectionState"), QByteArray("disconnected"));
        QTcpSocket after;
        // The address saved before the stop is tried again: the listener itself must be gone, not
        // just the reported address.
        after.connectToHost(listen.section(u':', 0, 0), listen.section(u':', 1).toUShort());
        QVERIFY(!after.waitForConnected(1000));
    }

    void stopWakesTheIdleRelayAtOnce()
    {
        // The idle relay sleeps until a client comes; a stop must not wait out that sleep.
        QCOMPARE(call("TavrinStartTunnel", tunnelConfig()), QByteArray());
        // Without the pause the stop could arrive before the relay sleeps, and the test would not
        // exercise the wake-up.
        QTest::qWait(20); // let the accept loop settle into its wait
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(call("TavrinStopTunnel"), QByteArray());
        QVERIFY2(timer.elapsed() < 500, qPrintable(QString::number(timer.elapsed())));
    }

    void clientResetWithSilentTargetDoesNotSpin()
    {
        // A target that accepts and then neither reads, writes nor closes.
        QTcpServer target;
        // No port is given, so a free one is chosen. The kernel completes the relay's connect even
        // before the test accepts it.
        QVERIFY(target.listen(QHostAddress::LocalHost));
        QCOMPARE(call("TavrinStartTunnel", tunnelConfig()), QByteArray());
        const QString listen = QString::fromUtf8(call("TavrinGetListenAddr"));
        QTcpSocket client;
        QCOMPARE(socksConnect(client, listen, QByteArray::fromHex("7f000001"), target.serverPort()),
                 0);
        QVERIFY(target.waitForNewConnection(2000));
        // Held open and never read, so the target's side gives the relay no reason to end the
        // stream. It is declared after target and so deleted first, while its parent server still
        // exists.
        std::unique_ptr<QTcpSocket> held(target.nextPendingConnection());
        // The stream must be counted before the reset; otherwise the final check for 0 could pass
        // without a stream ever having been there.
        QTRY_COMPARE_WITH_TIMEOUT(stats().value(QStringLiteral("active_streams")).toInt(), 1, 2000);

        // A zero linger time makes the close a reset.
        const linger reset{1, 0};
        ::setsockopt(int(client.socketDescriptor()), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        // abort() closes the descriptor at once, so the linger option had to be set before it.
        client.abort();

        // Reads the CPU time of the whole process in milliseconds, the relay's threads included,
        // as the library runs in this process. For example, 1 s and 250,000,000 ns give 1250.
        const auto cpuNow = [] {
            timespec t{};
            ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
            return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
        };
        const qint64 before = cpuNow();
        // qSleep() blocks without running the event loop, so this thread adds next to nothing. A
        // relay thread spinning through the 500 ms would use about 500 ms of CPU, well over the
        // limit of 100.
        QTest::qSleep(500);
        const qint64 used = cpuNow() - before;
        QVERIFY2(used < 100, qPrintable(QStringLiteral("relay used %1 ms of CPU").arg(used)));
        // The reset alone must end the stream, although the target is still open.
        QTRY_COMPARE_WITH_TIMEOUT(stats().value(QStringLiteral("active_streams")).toInt(), 0, 2000);
    }

    void speedTestEndpointIsServedThroughTheRelay()
    {
        m_stub.setSpeedTest(20, 80);
        QCOMPARE(call("TavrinStartTunnel", tunnelConfig()), QByteArray());
        const QString listen = QString::fromUtf8(call("TavrinGetListenAddr"));
        // This endpoint lies outside loopback and is still accepted. The port selects the service:
        // 1 sends data down, 2 counts an upload, 3 echoes a ping, and 4 is refused.
        const QByteArray endpoint = QByteArray::fromHex("c6120001");
        const QByteArray header = QByteArray::fromHex("01020000"); // two "seconds"

        QTcpSocket ping;
        QCOMPARE(socksConnect(ping, listen, endpoint, 3), 0);
        // Only the eight bytes after the four-byte header come back.
        ping.write(header + "12345678");
        while (ping.bytesAvailable() < 8 && ping.waitForReadyRead(2000)) {
        }
        QCOMPARE(ping.read(8), QByteArray("12345678"));

        QTcpSocket down;
        QCOMPARE(socksConnect(down, listen, endpoint, 1), 0);
        down.write(header);
        QByteArray received;
        // The sender marks the end of the download by closing the connection, so the loop reads
        // until the state changes or two seconds pass in silence.
        while (down.state() == QAbstractSocket::ConnectedState && down.waitForReadyRead(2000))
            received += down.readAll();
        // Data that arrived together with the close stays buffered in the socket and is picked up
        // here.
        received += down.readAll();
        QVERIFY2(received.size() > 100'000, QByteArray::number(received.size()).constData());

        QTcpSocket up;
        QCOMPARE(socksConnect(up, listen, endpoint, 2), 0);
        up.write(header + QByteArray(50'000, 'u'));
        while (up.bytesAvailable() < 8 && up.waitForReadyRead(2000)) {
        }
        // The answer is a 64-bit big-endian count of the payload without the header: 0xC350 is
        // 50000, not 50004.
        QCOMPARE(up.read(8), QByteArray::fromHex("000000000000c350")); // 50000

        QTcpSocket other;
        // Reply code 5 is "connection refused".
        QCOMPARE(socksConnect(other, listen, endpoint, 4), 5);
        // Other streams may add to the counter, so the downloaded size is only a lower bound.
        QVERIFY(stats().value(QStringLiteral("bytes_down")).toInt() >= received.size());
    }

    // Each row pairs a configuration with a fragment that the error must contain, so the rest of
    // the wording is free to change.
    void startRefusesBadConfigs_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QByteArray>("errorPart");
        QTest::newRow("wildcard listen")
            << tunnelConfig(QStringLiteral("0.0.0.0:0")) << QByteArray("loopback");
        QTest::newRow("lan listen")
            << tunnelConfig(QStringLiteral("192.168.1.2:1080")) << QByteArray("loopback");
        QTest::newRow("named listen")
            << tunnelConfig(QStringLiteral("example.com:1080")) << QByteArray("loopback");
        // The host is acceptable here and 99999 exceeds the largest port, 65535, so the error has
        // to come from the port.
        QTest::newRow("bad port") << tunnelConfig(QStringLiteral("127.0.0.1:99999"))
                                  << QByteArray("listen");
        QTest::newRow("not json") << QByteArray("{server") << QByteArray("json");
        // Valid JSON with a good listen address, which leaves the missing server as the only thing
        // to refuse.
        QTest::newRow("no server")
            << QByteArray("{\"listen\":\"127.0.0.1:0\"}") << QByteArray("server");
    }
    void startRefusesBadConfigs()
    {
        QFETCH(QByteArray, config);
        QFETCH(QByteArray, errorPart);
        const QByteArray error = call("TavrinStartDesktopVPN", config);
        QVERIFY2(error.contains(errorPart), error.constData());
        // A refused start must leave the same idle state as no start at all.
        QCOMPARE(call("TavrinGetStats"), QByteArray("{}"));
        QCOMPARE(call("TavrinGetListenAddr"), QByteArray());
    }

    void externalStopAndStartFollowTheTunnel()
    {
        QCOMPARE(call("TavrinStartDesktopVPN", tunnelConfig()), QByteArray());
        QCOMPARE(m_stub.state().value(QStringLiteral("desktop")).toBool(), true);
        // Ends the tunnel without a stop call from the client, which can learn of it only through
        // the queries below.
        m_stub.externalStop();
        QCOMPARE(call("TavrinGetConnectionState"), QByteArray("disconnected"));
        QCOMPARE(call("TavrinGetStats"), QByteArray("{}"));
        m_stub.externalStart(QJsonDocument::fromJson(tunnelConfig()).object());
        QCOMPARE(call("TavrinGetConnectionState"), QByteArray("connected"));
        // Only the reported state is changed. The stats must agree with it: conn_state carries the
        // text, and connected is false for "reconnecting".
        m_stub.setConnectionState(QStringLiteral("reconnecting"));
        QCOMPARE(call("TavrinGetConnectionState"), QByteArray("reconnecting"));
        QCOMPARE(stats().value(QStringLiteral("connected")).toBool(), false);
        QCOMPARE(stats().value(QStringLiteral("conn_state")).toString(),
                 QStringLiteral("reconnecting"));
    }

    void connectionTest_data()
    {
        QTest::addColumn<bool>("full");
        QTest::newRow("basic") << false;
        QTest::newRow("full") << true;
    }
    void connectionTest()
    {
        QFETCH(bool, full);
        QTcpServer open;
        QVERIFY(open.listen(QHostAddress::LocalHost));
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        // The port is read before close(), after which serverPort() would give 0. Having just been
        // released, it should have no listener, so a connect to it is refused.
        const quint16 closedPort = closed.serverPort();
        closed.close();

        auto probe = [&](const QByteArray &server) {
            // The exports take char *, so each argument gets a writable local copy that lives
            // through the call.
            QByteArray s = server, sni = "sni.example", fp = "chrome", tr = "obfs", psk = "k3y";
            char *result =
                full ? fn<FiveArgs>("TavrinTestConnectionFull")(s.data(), sni.data(), fp.data(),
                                                                tr.data(), psk.data())
                     : fn<ThreeArgs>("TavrinTestConnection")(s.data(), sni.data(), fp.data());
            return QJsonDocument::fromJson(take(result)).object();
        };
        const auto reached = probe("127.0.0.1:" + QByteArray::number(open.serverPort()));
        // A loopback connect can take less than a millisecond, yet a reached server must report at
        // least 1. The open server never accepts; the kernel's backlog is enough to connect.
        QVERIFY(reached.value(QStringLiteral("latency_ms")).toInt() >= 1);
        QVERIFY(!reached.contains(QStringLiteral("error")));

        // Three ways to fail: a loopback port without a listener, a host outside loopback, and an
        // address without a port. Each must give -1 and an error text.
        const QList<QByteArray> unreachable = {"127.0.0.1:" + QByteArray::number(closedPort),
                                               "10.1.2.3:443", "no-port"};
        for (const QByteArray &server : unreachable) {
            const auto failed = probe(server);
            QCOMPARE(failed.value(QStringLiteral("latency_ms")).toInt(), -1);
            QVERIFY2(!failed.value(QStringLiteral("error")).toString().isEmpty(),
                     server.constData());
        }

        const QJsonObject last = m_stub.state().value(QStringLiteral("last_probe")).toObject();
        // The short form has no key argument, so the field must be absent there and not merely
        // false.
        QCOMPARE(last.contains(QStringLiteral("psk_given")), full);
        if (full) {
            QCOMPARE(last.value(QStringLiteral("transport")).toString(), QStringLiteral("obfs"));
            QCOMPARE(last.value(QStringLiteral("psk_given")).toBool(), true);
            // The whole journal is searched as text, so the key would be found in whatever field
            // it had ended up.
            const QByteArray journal = QJsonDocument(m_stub.journal()).toJson();
            QVERIFY(!journal.contains("k3y"));
        }
    }

    void verifyConfigChecksTheSignature()
    {
        const std::string seed = TAVRIN_SIM_CONFIG_SIGNING_KEY;
        // The compiled-in verifying key belongs to the simulator's signing seed.
        QCOMPARE(QString::fromStdString(ConfigSigning::publicKeyForSeed(seed).value_or("")),
                 m_stub.state().value(QStringLiteral("verify_key")).toString());

        // Nested objects, an integer, a fraction and non-ASCII text are values that signer and
        // verifier must serialise alike for the signature to hold.
        const std::string doc =
            R"({"plan":"pro","nodes":[{"id":"n1","port":443,"w":0.5}],"psk":"x","name":"Ёлка"})";
        const auto signedDoc = ConfigSigning::signConfig(doc, seed);
        auto verify = [&](const std::string &text) {
            QByteArray t = QByteArray::fromStdString(text), empty;
            return take(fn<TwoArgs>("TavrinVerifyConfig")(t.data(), empty.data()));
        };
        QCOMPARE(verify(signedDoc), QByteArray());

        // Same document, other member order and spacing.
        auto reordered = nlohmann::ordered_json::parse(signedDoc);
        // ordered_json keeps insertion order, while plain json would sort the members again and
        // undo the shuffling.
        nlohmann::ordered_json shuffled;
        shuffled["signature"] = reordered["signature"];
        shuffled["name"] = reordered["name"];
        shuffled["nodes"] = reordered["nodes"];
        shuffled["psk"] = reordered["psk"];
        shuffled["plan"] = reordered["plan"];
        QCOMPARE(verify(shuffled.dump(2)), QByteArray());

        // Plain json sorts the members here, but the check above shows that order does not matter,
        // so the rejection comes from the changed plan alone.
        auto tampered = nlohmann::json::parse(signedDoc);
        tampered["plan"] = "free";
        QCOMPARE(verify(tampered.dump()), QByteArray("bad signature"));
        QCOMPARE(verify(doc), QByteArray("missing signature"));
        QCOMPARE(verify("{not json"), QByteArray("invalid json"));

        // Another verifying key rejects the simulator's signature.
        const auto otherKey =
            ConfigSigning::publicKeyForSeed(ConfigSigning::base64UrlEncode(std::string(32, 'z')));
        m_stub.setVerifyKey(QString::fromStdString(*otherKey));
        // The document is the one accepted earlier; only the key has changed.
        QCOMPARE(verify(signedDoc), QByteArray("bad signature"));
    }

    void scriptedResultsReplaceBehaviour()
    {
        m_stub.scriptResult(QStringLiteral("TavrinStartTunnel"), QStringLiteral("Ошибка сети"));
        m_stub.scriptNull(QStringLiteral("TavrinGetStats"));
        // These bytes are not valid UTF-8: c3 opens a two-byte sequence that 28 cannot continue,
        // and ff never occurs. They must come through unaltered, so they are compared raw.
        m_stub.scriptBytes(QStringLiteral("TavrinGetConnectionState"), QStringLiteral("c328ff"));
        m_stub.scriptInt(QStringLiteral("TavrinIsAutostartInstalled"), 1);
        m_stub.scriptDelay(QStringLiteral("TavrinStopTunnel"), 50);

        QCOMPARE(QString::fromUtf8(call("TavrinStartTunnel", tunnelConfig())),
                 QStringLiteral("Ошибка сети"));
        QCOMPARE(call("TavrinGetListenAddr"), QByteArray()); // the scripted start opened nothing
        // Called directly, because take() would turn the null into an empty array and hide it.
        // There is nothing to release.
        QCOMPARE(fn<NoArg>("TavrinGetStats")(), nullptr);
        QCOMPARE(call("TavrinGetConnectionState"), QByteArray::fromHex("c328ff"));
        QCOMPARE(fn<IntResult>("TavrinIsAutostartInstalled")(), 1);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(call("TavrinStopTunnel"), QByteArray());
        // The limit lies 5 ms under the scripted 50 ms to allow for timer rounding.
        QVERIFY(timer.elapsed() >= 45);

        // Scripts are used up; the own behaviour is back.
        QCOMPARE(call("TavrinGetStats"), QByteArray("{}"));
        QCOMPARE(call("TavrinGetConnectionState"), QByteArray("disconnected"));
        QCOMPARE(fn<IntResult>("TavrinIsAutostartInstalled")(), 0);

        // Queued texts are handed out in order, one per call, and unchecked: first an array
        // instead of an object, then a string where a number belongs. After the last one the
        // normal answer returns.
        m_stub.queueStats({QStringLiteral("[]"), QStringLiteral(R"({"bytes_up":"5"})")});
        QCOMPARE(call("TavrinGetStats"), QByteArray("[]"));
        QCOMPARE(call("TavrinGetStats"), QByteArray(R"({"bytes_up":"5"})"));
        QCOMPARE(call("TavrinGetStats"), QByteArray("{}"));
    }

    void heldStartDoesNotBlockOtherExports()
    {
        m_stub.hold(QStringLiteral("TavrinStartTunnel"));
        // The marker shows below that the held call has not returned. The worker writes it only
        // after the release, and the final read follows the join.
        QByteArray result = "unset";
        std::thread worker([&] { result = call("TavrinStartTunnel", tunnelConfig()); });
        // Waits until the worker is really inside the held export; otherwise the calls below might
        // run before it and prove nothing.
        QTRY_COMPARE_WITH_TIMEOUT(m_stub.waiting(QStringLiteral("TavrinStartTunnel")), 1, 2000);

        QElapsedTimer timer;
        timer.start();
        QCOMPARE(call("TavrinGetStats"), QByteArray("{}"));
        QCOMPARE(call("TavrinGetConnectionState"), QByteArray("disconnected"));
        // This stop does not cancel the held start: once released, the start still connects.
        QCOMPARE(call("TavrinStopTunnel"), QByteArray());
        QVERIFY(timer.elapsed() < 500);
        QCOMPARE(result, QByteArray("unset"));

        // The release must come before the join, which would otherwise wait on a held call.
        m_stub.release(QStringLiteral("TavrinStartTunnel"));
        worker.join();
        QCOMPARE(result, QByteArray());
        QCOMPARE(call("TavrinGetConnectionState"), QByteArray("connected"));
    }

    void journalRecordsCallsThreadsAndMasksSecrets()
    {
        m_stub.setMainThread();
        call("TavrinGetConnectionState");
        // Joining at once fixes the order of the journal entries while still giving this call a
        // thread of its own.
        std::thread([&] { call("TavrinStartTunnel", tunnelConfig()); }).join();
        QByteArray dns = "127.0.0.1:53";
        take(fn<OneArg>("TavrinSetDNSUpstream")(dns.data()));

        const QJsonArray calls = m_stub.journal();
        // Only the three exports called by name are recorded; the releases made by take() and the
        // call to setMainThread() add no entry.
        QCOMPARE(calls.size(), 3);
        const auto first = calls[0].toObject();
        const auto second = calls[1].toObject();
        QCOMPARE(first.value(QStringLiteral("export")).toString(),
                 QStringLiteral("TavrinGetConnectionState"));
        QCOMPARE(first.value(QStringLiteral("main")).toBool(), true);
        QCOMPARE(second.value(QStringLiteral("main")).toBool(), false);
        QVERIFY(first.value(QStringLiteral("thread")) != second.value(QStringLiteral("thread")));
        QCOMPARE(calls[2].toObject().value(QStringLiteral("thread")),
                 first.value(QStringLiteral("thread")));
        const QString config = second.value(QStringLiteral("args")).toArray()[0].toString();
        // The member stays visible with its value masked, so the journal still shows that a key
        // was passed.
        QVERIFY(config.contains(QStringLiteral("\"psk\":\"***\"")));
        QVERIFY(!config.contains(QStringLiteral("very-secret-psk")));
        QCOMPARE(m_stub.state().value(QStringLiteral("dns_upstream")).toString(),
                 QStringLiteral("127.0.0.1:53"));
    }

    void stringCountersBalance()
    {
        call("TavrinGetStats");
        call("TavrinGetPolicyStatus");
        // Kept as a raw pointer so that one string stays outstanding: three returned, two released
        // by take().
        char *held = fn<NoArg>("TavrinGetConnectionState")();
        auto counters = m_stub.counters();
        QCOMPARE(counters.returned, 3);
        QCOMPARE(counters.freed, 2);
        QCOMPARE(counters.outstanding, 1);
        m_free(held);
        m_free(held); // a second release is counted, not passed to free()
        // The counters are a snapshot and have to be fetched again after the releases.
        counters = m_stub.counters();
        QCOMPARE(counters.freed, 3);
        QCOMPARE(counters.outstanding, 0);
        QCOMPARE(counters.unknownFrees, 1);
    }

    void policyStateIsRecorded()
    {
        // The bundle starts with "ads" disabled, so the enabled flag seen later can only come from
        // the call below.
        m_stub.setPolicyBundle(QJsonDocument::fromJson(R"({"active":true,"reason":"",
            "categories":[{"code":"ads","name":"Ads","enabled":false}],
            "rules":{"ads":["ads.example","track.example"]}})")
                                   .object());
        QByteArray code = "ads";
        QCOMPARE(take(fn<char *(*)(char *, std::int32_t)>("TavrinSetPolicyCategoryEnabled")(
                     code.data(), 1)),
                 QByteArray());
        const auto status = QJsonDocument::fromJson(call("TavrinGetPolicyStatus")).object();
        QCOMPARE(status.value(QStringLiteral("active")).toBool(), true);
        // Indexing a missing member of a QJsonValue gives an undefined value that reads as false,
        // so a wrong shape fails the check instead of crashing.
        QCOMPARE(status.value(QStringLiteral("categories"))[0][QStringLiteral("enabled")].toBool(),
                 true);
        QCOMPARE(
            status.value(QStringLiteral("categories"))[0][QStringLiteral("user_override")].toBool(),
            true);
        QByteArray unknown = "news";
        QCOMPARE(take(fn<char *(*)(char *, std::int32_t)>("TavrinSetPolicyCategoryEnabled")(
                     unknown.data(), 1)),
                 QByteArray("unknown policy category: news"));
        const auto page =
            QJsonDocument::fromJson(call("TavrinGetPolicyCategoryRules", code)).object();
        // total counts the category's rules and rules holds the returned page; with two rules from
        // offset 0 both are 2.
        QCOMPARE(page.value(QStringLiteral("total")).toInt(), 2);
        QCOMPARE(page.value(QStringLiteral("offset")).toInt(), 0);
        QCOMPARE(page.value(QStringLiteral("rules")).toArray().size(), 2);

        QByteArray overlay = R"([{"domain":"a.example"}])";
        // The flag comes first in this export, unlike in the category call above. Passing 1 turns
        // the policy off.
        QCOMPARE(take(fn<char *(*)(std::int32_t, char *)>("TavrinSetUserPolicyOverlay")(
                     1, overlay.data())),
                 QByteArray());
        QCOMPARE(m_stub.state().value(QStringLiteral("policy_disabled")).toBool(), true);
    }

    void coreLogHasOneLinePerCommandAndNoSecret()
    {
        QTemporaryDir home;
        const QByteArray previous = qgetenv("XDG_DATA_HOME");
        // Sends the log into the temporary directory, so it has to be set before the first command
        // that writes a line.
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        QByteArray config = tunnelConfig();
        QVERIFY(config.contains("psk"));
        QCOMPARE(call("TavrinStartDesktopVPN", config), QByteArray());
        call("TavrinGetStats"); // queries leave no line
        call("TavrinGetConnectionState");
        take(fn<IntArg>("TavrinSetKillSwitch")(1));
        QCOMPARE(call("TavrinSetDNSUpstream", QByteArray("9.9.9.9:53")), QByteArray());
        call("TavrinStopTunnel");
        // Without a server the start fails, which must still leave a line, at ERROR level and with
        // "?" for the server.
        call("TavrinStartDesktopVPN", QByteArray("{}"));
        qputenv("XDG_DATA_HOME", previous);

        QFile log(home.path() + QStringLiteral("/tavrin/logs/tavrin.log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        // trimmed() drops the final newline, which would otherwise make split() return an extra
        // empty entry.
        const QList<QByteArray> lines = log.readAll().trimmed().split('\n');
        // Five commands: start, kill switch, DNS, stop and the refused start. The two queries
        // among them add nothing.
        QCOMPARE(lines.size(), 5);
        QVERIFY2(lines.at(0).contains(" INFO start system-wide tunnel, server 127.0.0.1:"),
                 lines.at(0).constData());
        QVERIFY(lines.at(1).endsWith("INFO kill switch on: ok"));
        QVERIFY(lines.at(2).endsWith("INFO DNS upstream 9.9.9.9:53: ok"));
        QVERIFY(lines.at(3).endsWith("INFO stop tunnel: ok"));
        QVERIFY2(lines.at(4).contains(" ERROR start system-wide tunnel, server ?: "),
                 lines.at(4).constData());
        const QString psk =
            QJsonDocument::fromJson(config).object().value(QStringLiteral("psk")).toString();
        // An empty key would be found in every line, so that case is reported here on its own.
        QVERIFY(!psk.isEmpty());
        QVERIFY(!log.fileName().isEmpty());
        for (const QByteArray &line : lines)
            QVERIFY2(!line.contains(psk.toUtf8()), line.constData());
    }

    void controlFileSteersOutOfProcessRuns()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("control.jsonl"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"cmd":"set_connection_state","state":"reconnecting"})"
                   "\n");
        file.flush();
        qputenv("TAVRIN_STUB_CONTROL_FILE", path.toUtf8());
        QCOMPARE(call("TavrinGetConnectionState"), QByteArray("reconnecting"));
        // Appended while the variable stays set: a later call must pick up lines added since the
        // previous one.
        file.write(R"({"cmd":"script","export":"TavrinGetStats","steps":[{"text":"[]"}]})"
                   "\n");
        file.flush();
        QCOMPARE(call("TavrinGetStats"), QByteArray("[]"));
        QCOMPARE(call("TavrinGetStats"), QByteArray("{}")); // earlier lines are not applied again
        // The directory is deleted at the end of this test, so later tests must not be pointed at
        // it.
        qunsetenv("TAVRIN_STUB_CONTROL_FILE");
    }
};

// A main without a GUI still provides the event loop that the sockets and QTRY checks need. The
// moc include below is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestStubCore)
#include "tst_stub_core.moc"
