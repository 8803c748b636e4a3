// The bridge's answers when the native core cannot be loaded at all, and its pure parts.
#include "native/core_call_error.h"
#include "native/core_console.h"
#include "native/stats_frame_stream.h"
#include "native/tavrin_bridge.h"
#include "native/tavrin_ffi.h"

#include "support/await_task.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Loading fails in a controlled way because the library search is pointed at an empty temporary
// folder. Error texts that contain this folder's path prove that the failure came from that search
// and not from some other cause. The last tests build StatsFrameStream directly or call
// parseStatsJson, which need no library.
class TestTavrinBridgeWithoutCore final : public QObject
{
    Q_OBJECT

    QTemporaryDir m_emptyFolder;
    QStringList m_console;

private slots:
    // The override has to be in place before the first bridge call, or a core installed on the
    // machine could be found instead.
    void initTestCase()
    {
        QVERIFY(m_emptyFolder.isValid());
        TavrinFFI::setSearchOverride(TavrinFFI::SearchOverride{{}, m_emptyFolder.path()});
        CoreConsole::setSinkForTests([this](const QString &line) { m_console.append(line); });
    }

    // Each test starts with the library forgotten, so a test does not depend on which one touched
    // the library before it.
    void init()
    {
        TavrinFFI::forgetLibraryForTests();
        m_console.clear();
    }

    // Both settings are static and outlive this object, and the sink also captures it.
    void cleanupTestCase()
    {
        CoreConsole::setSinkForTests({});
        TavrinFFI::setSearchOverride(std::nullopt);
    }

    // An explicit init prints exactly one line and does not raise.
    void initReportsTheFailure()
    {
        TavrinFFI::init();
        QCOMPARE(m_console.size(), 1);
        QVERIFY2(m_console.first().startsWith(u"[tavrin-ffi] dylib load FAILED: "),
                 qPrintable(m_console.first()));
        // The text names the file that was looked for, not some variant of its name.
        const QString expectedFile = QDir(m_emptyFolder.path()).filePath(u"libtavrin.so"_s);
        QVERIFY2(m_console.first().contains(u"Cannot load library "_s + expectedFile + u": "_s),
                 qPrintable(m_console.first()));
        // QLibrary may try a name with a lib prefix added, and an error about that attempt would
        // mention a file nobody asked for.
        QVERIFY(!m_console.first().contains(u"liblibtavrin"));
        QCOMPARE(TavrinFFI::loadedFileName(), QString());
    }

    // A start command turns the load error into its result instead of raising it.
    void startsReturnTheLoadError()
    {
        const auto tunnel =
            awaitTask(TavrinBridge::startTunnel(TunnelConfig({.server = u"h:1"_s})));
        QVERIFY(tunnel.has_value());
        QVERIFY2(tunnel->contains(m_emptyFolder.path()), qPrintable(*tunnel));
        // The load error shows up only in the EXCEPTION line. Unlike init, a load attempted by a
        // command adds no line of its own.
        QCOMPARE(m_console.size(), 2);
        QCOMPARE(m_console.at(0), u"[tavrin-ffi] startTunnel called with: h:1 transport=tls"_s);
        QCOMPARE(m_console.at(1), u"[tavrin-ffi] startTunnel EXCEPTION: "_s + *tunnel);

        const auto desktop = awaitTask(TavrinBridge::startDesktopVPN(TunnelConfig()));
        QCOMPARE(desktop, tunnel);
        // The count is still 2 because startDesktopVPN prints nothing, although it returns the
        // same error text.
        QCOMPARE(m_console.size(), 2);
    }

    // For the asynchronous commands the exception comes out when the task is awaited. The last two
    // are plain calls and raise directly.
    void failuresThatReachTheCaller()
    {
        QVERIFY_THROWS_EXCEPTION(std::exception, awaitTask(TavrinBridge::stopTunnel()));
        QVERIFY_THROWS_EXCEPTION(std::exception, awaitTask(TavrinBridge::setKillSwitch(true)));
        QVERIFY_THROWS_EXCEPTION(std::exception,
                                 awaitTask(TavrinBridge::setDnsUpstream(u"1.1.1.1:53"_s)));
        QVERIFY_THROWS_EXCEPTION(std::exception, awaitTask(TavrinBridge::installAutostart()));
        QVERIFY_THROWS_EXCEPTION(std::exception, awaitTask(TavrinBridge::uninstallAutostart()));
        QVERIFY_THROWS_EXCEPTION(std::exception,
                                 awaitTask(TavrinBridge::setPolicyCategoryEnabled(u"ads"_s, true)));
        QVERIFY_THROWS_EXCEPTION(CoreCallError, TavrinBridge::getConnectionState());
        QVERIFY_THROWS_EXCEPTION(CoreCallError, TavrinBridge::isAutostartInstalled());
    }

    // These calls must not raise even with no library at all. They answer with a fallback value or
    // with the load error as text.
    void neutralAnswers()
    {
        QCOMPARE(awaitTask(TavrinBridge::getPolicyStatus()),
                 uR"({"active":false,"reason":"ffi_error","categories":[]})"_s);
        // The quote inside the category code must be escaped when it is put into the fallback
        // JSON, otherwise the text would not parse. The Cyrillic letters stay as they are.
        QCOMPARE(
            awaitTask(TavrinBridge::getPolicyCategoryRules(u"соц\"сети"_s)),
            u"{\"code\":\"соц\\\"сети\",\"total\":0,\"offset\":0,\"rules\":[],\"reason\":\"ffi_error\"}"_s);
        QCOMPARE(TavrinBridge::getListenAddr(), QString());
        QVERIFY(!TavrinBridge::getStats());
        // There is no result to compare, so an escaping exception is the only way this line can
        // fail.
        TavrinBridge::updateDesktopSplitTunnel({u"a.org"_s}, {u"10.0.0.0/8"_s});

        const auto verify = TavrinBridge::verifyConfig(u"{}"_s);
        QVERIFY(verify && verify->startsWith(u"config signature could not be checked: "));
        QVERIFY(verify->contains(m_emptyFolder.path()));
        const auto strategies = TavrinBridge::updateStrategies(u"[]"_s);
        QVERIFY(strategies && strategies->contains(m_emptyFolder.path()));
        const auto overlay = TavrinBridge::setUserPolicyOverlay(false, u"[]"_s);
        QVERIFY(overlay && overlay->contains(m_emptyFolder.path()));

        const auto probe = awaitTask(TavrinBridge::testConnection(u"h:1"_s, u"sni"_s, u"chrome"_s));
        QCOMPARE(probe.latencyMs, -1);
        QVERIFY(probe.error && probe.error->contains(m_emptyFolder.path()));
    }

    // The failure is printed once and goes no further, so awaiting the task returns normally.
    void recoverNetworkingPrintsAndCompletes()
    {
        awaitTask(TavrinBridge::recoverNetworking());
        QCOMPARE(m_console.size(), 1);
        QVERIFY(m_console.first().startsWith(u"[tavrin-bridge] recoverNetworking failed: "));
        QVERIFY(m_console.first().contains(m_emptyFolder.path()));
    }

    void removeVpnConfigurationAlwaysSucceeds()
    {
        QCOMPARE(awaitTask(TavrinBridge::removeVpnConfiguration()), std::nullopt);
    }

    // A failing poll does not end the stream. It keeps ticking and sends a frame without a value
    // each time.
    void statsStreamDeliversNoneEveryInterval()
    {
        QObject owner;
        auto *stream = TavrinBridge::statsFrames(&owner, 10ms);
        QSignalSpy spy(stream, &StatsFrameStream::frame);
        QVERIFY(spy.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(spy.size() >= 3, 2000);
        for (const auto &args : spy)
            QVERIFY(!args.first().value<std::optional<TunnelStats>>());
    }

    void statsStreamTicksInOrderUntilStopped()
    {
        int calls = 0;
        StatsFrameStream stream(
            [&calls] {
                TunnelStats stats;
                // Each poll numbers its own frame, so the received values must read 1, 2, 3 and so
                // on. A lost, repeated or reordered frame would break the comparison with i + 1.
                stats.bytesUp = ++calls;
                return std::optional<TunnelStats>(stats);
            },
            5ms);
        QList<qint64> seen;
        connect(&stream, &StatsFrameStream::frame, this,
                [&seen](std::optional<TunnelStats> stats) { seen.append(stats->bytesUp); });
        QTRY_VERIFY_WITH_TIMEOUT(seen.size() >= 3, 2000);
        stream.stop();
        // The count is taken right after stop, and the 30 ms wait covers six intervals in which a
        // running timer would have added frames.
        const auto stoppedAt = seen.size();
        QTest::qWait(30);
        QCOMPARE(seen.size(), stoppedAt);
        for (qsizetype i = 0; i < seen.size(); ++i)
            QCOMPARE(seen.at(i), i + 1);
    }

    void statsStreamFirstFrameWaitsOneInterval()
    {
        // Declared before the stream, so it outlives the stream whose callback refers to it.
        int calls = 0;
        StatsFrameStream stream(
            [&calls] {
                ++calls;
                return std::optional<TunnelStats>();
            },
            200ms);
        // The wait is a quarter of the interval, long enough to reveal a poll made at once and
        // well short of the first regular one.
        QTest::qWait(50);
        QCOMPARE(calls, 0);
    }

    // A known field of the wrong type rejects the whole frame, even when the others are valid. A
    // missing field does not: the valid row has no uptime_seconds. An empty object is still
    // refused.
    void parseStatsJson_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("frame");
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("empty object") << u"{}"_s << false;
        QTest::newRow("array") << u"[]"_s << false;
        QTest::newRow("number") << u"5"_s << false;
        QTest::newRow("invalid JSON") << u"{\"bytes_up\":"_s << false;
        QTest::newRow("string bytes_up") << uR"({"bytes_up":"12"})"_s << false;
        QTest::newRow("mistyped unused counter")
            << uR"({"connected":true,"uptime_seconds":"12"})"_s << false;
        QTest::newRow("valid frame") << uR"({"bytes_up":12,"connected":true})"_s << true;
    }

    void parseStatsJson()
    {
        QFETCH(QString, text);
        QFETCH(bool, frame);
        const auto stats = TavrinBridge::parseStatsJson(text);
        QCOMPARE(stats.has_value(), frame);
        // The value may be read only in rows that expect a frame, since the others hold none.
        if (frame) {
            QCOMPARE(stats->bytesUp, 12);
            QVERIFY(stats->connected);
        }
    }
};

QTEST_GUILESS_MAIN(TestTavrinBridgeWithoutCore)
#include "tst_tavrin_bridge_without_core.moc"
