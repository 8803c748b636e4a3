#include "tunnel_rig.h"

#include "support/string_list.h"
#include "tunnel/platform_sync.h"

#include <QTest>

class TestTunnelMonitoring final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(StubCore().isLoaded(), qPrintable(StubCore().loadError())); }

    // ------------------------------------------------------------ pure decisions

    void platformSyncAction_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<TunnelState>("state");
        QTest::addColumn<PlatformSync>("action");
        QTest::newRow("adopt from disconnected")
            << "connected" << TunnelState::disconnected << PlatformSync::adopt;
        QTest::newRow("adopt from error")
            << "connected" << TunnelState::error << PlatformSync::adopt;
        QTest::newRow("already connected")
            << "connected" << TunnelState::connected << PlatformSync::none;
        QTest::newRow("connecting") << "connected" << TunnelState::connecting << PlatformSync::none;
        QTest::newRow("disconnecting")
            << "disconnected" << TunnelState::disconnecting << PlatformSync::none;
        QTest::newRow("release") << "disconnected" << TunnelState::connected
                                 << PlatformSync::release;
        QTest::newRow("nothing to release")
            << "disconnected" << TunnelState::error << PlatformSync::none;
        QTest::newRow("other word")
            << "reconnecting" << TunnelState::connected << PlatformSync::none;
    }
    void platformSyncAction()
    {
        QFETCH(QString, word);
        QFETCH(TunnelState, state);
        QFETCH(PlatformSync, action);
        QCOMPARE(::platformSyncAction(word, state), action);
    }

    void tunnelStateFromStats()
    {
        TunnelStats frame;
        frame.connected = false;
        QCOMPARE(TunnelProvider::tunnelStateFromStats(TunnelState::connected, frame),
                 TunnelState::connected);
        QCOMPARE(TunnelProvider::tunnelStateFromStats(TunnelState::error, frame),
                 TunnelState::error);
        frame.connected = true;
        frame.connState = QStringLiteral("reconnecting");
        QCOMPARE(TunnelProvider::tunnelStateFromStats(TunnelState::connected, frame),
                 TunnelState::connecting);
        frame.connState = QStringLiteral("connected");
        QCOMPARE(TunnelProvider::tunnelStateFromStats(TunnelState::error, frame),
                 TunnelState::connected);
    }

    void foregroundShouldRecover_data()
    {
        QTest::addColumn<bool>("inFlight");
        QTest::addColumn<int>("secondsAgo");
        QTest::addColumn<TunnelState>("state");
        QTest::addColumn<bool>("recover");
        QTest::newRow("25 s connecting") << false << 25 << TunnelState::connecting << true;
        QTest::newRow("exactly 20 s") << false << 20 << TunnelState::connecting << true;
        QTest::newRow("10 s") << false << 10 << TunnelState::connecting << false;
        QTest::newRow("connect in flight") << true << 25 << TunnelState::connecting << false;
        QTest::newRow("connected") << false << 25 << TunnelState::connected << false;
        QTest::newRow("never connected") << false << -1 << TunnelState::connecting << false;
    }
    void foregroundShouldRecover()
    {
        QFETCH(bool, inFlight);
        QFETCH(int, secondsAgo);
        QFETCH(TunnelState, state);
        QFETCH(bool, recover);
        const QDateTime now(QDate(2026, 1, 1), QTime(12, 0));
        const std::optional<QDateTime> started =
            secondsAgo < 0 ? std::nullopt : std::optional(now.addSecs(-secondsAgo));
        QCOMPARE(TunnelProvider::foregroundShouldRecover(inFlight, started, now, state), recover);
    }

    // ------------------------------------------------------------ statistics and reconciliation

    void threeEmptyFramesReconcileAndRelease()
    {
        TunnelRig rig;
        rig.saveConfigs({testConfig(loopServer(1))});
        TunnelProvider &t = rig.load();
        awaitTask(t.connect());
        QTRY_VERIFY(t.stats().has_value());
        rig.core.clearJournal();

        // Two empty frames and a good one reset the count: no state query.
        rig.core.queueStats({QStringLiteral("{}"), QStringLiteral("{}"),
                             statsFrame(true, QStringLiteral("connected")), QStringLiteral("{}"),
                             QStringLiteral("{}")});
        QTRY_VERIFY(rig.count(QStringLiteral("TavrinGetStats")) >= 6);
        QCOMPARE(rig.count(QStringLiteral("TavrinGetConnectionState")), 0);

        rig.core.setConnectionState(QStringLiteral("disconnected"));
        rig.core.queueStats({QStringLiteral("{}"), QStringLiteral("{}"), QStringLiteral("{}")});
        QTRY_COMPARE(t.state(), TunnelState::disconnected);
        QVERIFY(!t.stats() && !t.connectedSince());
        QVERIFY(!t.connectivityMonitorRunning());
        QVERIFY(rig.log.contains(QStringLiteral(
            "[tunnel_provider] releasing a tunnel the platform no longer has — stopped from "
            "outside the app or gone with the core that carried it")));
        rig.core.clearConnectionState();
    }

    void framesFollowTheCore()
    {
        TunnelRig rig;
        rig.saveConfigs({testConfig(loopServer(1))});
        TunnelProvider &t = rig.load();
        awaitTask(t.connect());
        bool sawDownFrameWhileConnected = false;
        QObject watch; // disconnects the handler before the flag goes away
        QObject::connect(&t, &TunnelProvider::changed, &watch, [&] {
            if (t.stats() && !t.stats()->connected && t.state() == TunnelState::connected)
                sawDownFrameWhileConnected = true;
        });
        rig.core.queueStats({statsFrame(false, QStringLiteral("disconnected"))});
        QTRY_VERIFY(sawDownFrameWhileConnected); // a frame never drops the state
        QStringList frames;
        for (int i = 0; i < 400; ++i)
            frames.append(statsFrame(true, QStringLiteral("reconnecting")));
        rig.core.queueStats(frames);
        QTRY_COMPARE(t.state(), TunnelState::connecting);
        QVERIFY(
            !rig.log
                 .matching(QStringLiteral(
                     "[tunnel_provider] stats: connected=true state=reconnecting up=10 down=20"))
                 .isEmpty());
    }

    void loadAdoptsARunningTunnel()
    {
        TunnelRig rig;
        const TunnelConfig c = testConfig(loopServer(1));
        rig.saveConfigs({c});
        rig.core.externalStart(QJsonDocument::fromJson(c.toJson().toUtf8()).object(), true);
        TunnelProvider &t = rig.load();
        QCOMPARE(t.state(), TunnelState::connected);
        QVERIFY(t.connectedSince().has_value());
        QCOMPARE(rig.count(QStringLiteral("TavrinStartDesktopVPN")), 0);
        QVERIFY(rig.log.contains(
            QStringLiteral("[tunnel_provider] adopting an already-running tunnel")));
        QVERIFY(!t.connectivityMonitorRunning());
        QTRY_VERIFY(t.stats().has_value());

        // Stopped from outside, noticed when the app comes back to the foreground.
        rig.core.externalStop();
        rig.core.setConnectionState(QStringLiteral("disconnected"));
        rig.lifecycle.report(AppLifecycleState::resumed);
        QTRY_COMPARE(t.state(), TunnelState::disconnected);
        rig.core.clearConnectionState();
    }

    // ------------------------------------------------------------ wake and sleep

    void wakeCycleOrderAndDroppedSecondWake()
    {
        TunnelRig rig;
        rig.saveConfigs({testConfig(loopServer(1))});
        TunnelProvider &t = rig.load();
        HostChannel &channel = HostChannel::named(QStringLiteral("test.tunnel/system.wake"));
        SystemEventService events(channel, rig.clock);
        t.bindSystemEvents(events);
        awaitTask(t.connect());
        rig.core.clearJournal();
        rig.log.clear();

        rig.core.hold(QStringLiteral("TavrinStopTunnel"));
        channel.invokeMethod(QStringLiteral("wake"));
        QTRY_COMPARE(rig.core.waiting(QStringLiteral("TavrinStopTunnel")), 1);
        channel.invokeMethod(QStringLiteral("wake"));
        rig.core.release(QStringLiteral("TavrinStopTunnel"));
        QTRY_VERIFY(
            rig.log.contains(QStringLiteral("[tunnel_provider] wake cycle finished (wake)")));
        QCOMPARE(t.state(), TunnelState::connected);
        QCOMPARE(rig.calls(), strings({"TavrinStopTunnel", "TavrinRecoverNetworking",
                                       "TavrinStartDesktopVPN", "TavrinSetKillSwitch"}));
        const QStringList lines = rig.log.matching(QStringLiteral("[tunnel_provider] "));
        QCOMPARE(lines.count(QStringLiteral(
                     "[tunnel_provider] system wake ignored — a wake cycle is still in flight")),
                 1);
        QVERIFY(
            lines.contains(QStringLiteral("[tunnel_provider] wake: previous session torn down")));
        QVERIFY(lines.contains(
            QStringLiteral("[tunnel_provider] wake: reconnect settled as connected")));
        QCOMPARE(rig.log.count(QStringLiteral("[tunnel_provider] wake cycle finished (wake)")), 1);
    }

    void connectDuringAWakeCycleWaitsForIt_data()
    {
        QTest::addColumn<bool>("disconnecting");
        QTest::newRow("connect") << false;
        QTest::newRow("disconnect") << true;
    }
    void connectDuringAWakeCycleWaitsForIt()
    {
        QFETCH(bool, disconnecting);
        TunnelRig rig;
        rig.saveConfigs({testConfig(loopServer(1))});
        TunnelProvider &t = rig.load();
        HostChannel &channel = HostChannel::named(QStringLiteral("test.tunnel/system.order"));
        SystemEventService events(channel, rig.clock);
        t.bindSystemEvents(events);
        awaitTask(t.connect());
        rig.core.clearJournal();

        rig.core.hold(QStringLiteral("TavrinRecoverNetworking"));
        channel.invokeMethod(QStringLiteral("wake"));
        QTRY_COMPARE(rig.core.waiting(QStringLiteral("TavrinRecoverNetworking")), 1);
        QCOMPARE(t.state(), TunnelState::disconnected);
        // A caller during the network recovery must not run beside it.
        QCoro::Task<void> caller = disconnecting ? t.disconnect() : t.connect();
        QTest::qWait(40);
        QCOMPARE(rig.calls(), strings({"TavrinStopTunnel", "TavrinRecoverNetworking"}));
        rig.core.release(QStringLiteral("TavrinRecoverNetworking"));
        awaitTask(std::move(caller));
        QVERIFY(rig.log.contains(QStringLiteral("[tunnel_provider] wake cycle finished (wake)")));
        QStringList expected = strings({"TavrinStopTunnel", "TavrinRecoverNetworking",
                                        "TavrinStartDesktopVPN", "TavrinSetKillSwitch"});
        if (disconnecting)
            expected.append(QStringLiteral("TavrinStopTunnel"));
        QCOMPARE(rig.calls(), expected);
        QCOMPARE(t.state(), disconnecting ? TunnelState::disconnected : TunnelState::connected);
    }

    void wakeWhileDisconnectedOnlyRecoversNetworking()
    {
        TunnelRig rig;
        rig.saveConfigs({testConfig(loopServer(1))});
        TunnelProvider &t = rig.load();
        HostChannel &channel = HostChannel::named(QStringLiteral("test.tunnel/system.idle"));
        SystemEventService events(channel, rig.clock);
        t.bindSystemEvents(events);
        rig.core.clearJournal();
        channel.invokeMethod(QStringLiteral("wake"));
        QTRY_VERIFY(
            rig.log.contains(QStringLiteral("[tunnel_provider] wake cycle finished (wake)")));
        QCOMPARE(rig.calls(), strings({"TavrinRecoverNetworking"}));
        QVERIFY(rig.log.contains(QStringLiteral(
            "[tunnel_provider] nothing to recover — state=disconnected is not an active session")));
        QCOMPARE(t.state(), TunnelState::disconnected);
    }

    void foregroundAfterTwentySecondsInConnecting()
    {
        TunnelRig rig;
        rig.saveConfigs({testConfig(loopServer(1))});
        TunnelProvider &t = rig.load();
        HostChannel &channel = HostChannel::named(QStringLiteral("test.tunnel/system.fg"));
        SystemEventService events(channel, rig.clock);
        t.bindSystemEvents(events);
        awaitTask(t.connect());
        QStringList frames;
        for (int i = 0; i < 400; ++i)
            frames.append(statsFrame(true, QStringLiteral("reconnecting")));
        rig.core.queueStats(frames);
        QTRY_COMPARE(t.state(), TunnelState::connecting);

        rig.clock.advance(10'000);
        channel.invokeMethod(QStringLiteral("didBecomeActive"));
        QTest::qWait(20);
        QVERIFY(rig.log.matching(QStringLiteral("[tunnel_provider] system foreground")).isEmpty());

        rig.clock.advance(15'000);
        channel.invokeMethod(QStringLiteral("didBecomeActive"));
        QTRY_VERIFY(
            rig.log.contains(QStringLiteral("[tunnel_provider] wake cycle finished (foreground)")));
        QVERIFY(
            !rig.log
                 .matching(QStringLiteral(
                     "[tunnel_provider] system foreground — recovering tunnel (state=connecting"))
                 .isEmpty());
    }

    // ------------------------------------------------------------ connectivity monitor

    void networkRecoveryReconnects()
    {
        TunnelRig rig;
        rig.saveConfigs({testConfig(loopServer(1))});
        QVERIFY(rig.prefs.setBool(QStringLiteral("auto_connect"), true));
        TunnelProvider &t = rig.load();
        rig.core.scriptResult(QStringLiteral("TavrinStartDesktopVPN"), QStringLiteral("no route"));
        awaitTask(t.connect());
        QCOMPARE(t.state(), TunnelState::error);
        QVERIFY(t.connectivityMonitorRunning());
        rig.resolver.answer = NameLookup::noNetwork;
        QTRY_VERIFY(t.networkLost());
        rig.resolver.answer = NameLookup::resolved;
        QTRY_VERIFY(rig.log.contains(
            QStringLiteral("[tunnel_provider] Network recovered, reconnecting...")));
        QTRY_COMPARE(t.state(), TunnelState::connected);
        QCOMPARE(rig.count(QStringLiteral("TavrinStartDesktopVPN")), 2);
        QCOMPARE(rig.resolver.lookups.first(), QStringLiteral("connectivity.test"));
    }

    void anUnknownNameIsNoLostNetwork()
    {
        TunnelRig rig;
        rig.saveConfigs({testConfig(loopServer(1))});
        QVERIFY(rig.prefs.setBool(QStringLiteral("auto_connect"), true));
        TunnelProvider &t = rig.load();
        rig.core.scriptResult(QStringLiteral("TavrinStartDesktopVPN"), QStringLiteral("no route"));
        awaitTask(t.connect());
        rig.resolver.answer = NameLookup::unknownName;
        const qsizetype before = rig.resolver.lookups.size();
        QTRY_VERIFY(rig.resolver.lookups.size() > before + 3);
        QVERIFY(!t.networkLost());

        // Lost, then an unknown name: still lost, so no reconnect yet; a real answer recovers.
        rig.resolver.answer = NameLookup::noNetwork;
        QTRY_VERIFY(t.networkLost());
        rig.resolver.answer = NameLookup::unknownName;
        const qsizetype later = rig.resolver.lookups.size();
        QTRY_VERIFY(rig.resolver.lookups.size() > later + 3);
        QVERIFY(t.networkLost());
        QCOMPARE(rig.count(QStringLiteral("TavrinStartDesktopVPN")), 1);
        rig.resolver.answer = NameLookup::resolved;
        QTRY_COMPARE(t.state(), TunnelState::connected);
    }

    void lookupInFlightWhenStoppedStartsNoConnect()
    {
        TunnelRig rig;
        rig.saveConfigs({testConfig(loopServer(1))});
        QVERIFY(rig.prefs.setBool(QStringLiteral("auto_connect"), true));
        TunnelProvider &t = rig.load();
        HostChannel &channel = HostChannel::named(QStringLiteral("test.tunnel/system.sleep"));
        SystemEventService events(channel, rig.clock);
        t.bindSystemEvents(events);
        rig.core.scriptResult(QStringLiteral("TavrinStartDesktopVPN"), QStringLiteral("no route"));
        awaitTask(t.connect());
        rig.resolver.answer = NameLookup::noNetwork;
        QTRY_VERIFY(t.networkLost());
        rig.resolver.hold = true;
        QTRY_VERIFY(rig.resolver.heldCount() > 0);
        channel.invokeMethod(QStringLiteral("willSleep"));
        QVERIFY(!t.connectivityMonitorRunning());
        rig.resolver.release(NameLookup::resolved);
        QTest::qWait(30);
        QCOMPARE(rig.count(QStringLiteral("TavrinStartDesktopVPN")), 1);
        QVERIFY(!rig.log.contains(
            QStringLiteral("[tunnel_provider] Network recovered, reconnecting...")));
        QCOMPARE(t.state(), TunnelState::error);
    }

    // ------------------------------------------------------------ automatic connection

    void autoConnectFiresOncePerRun()
    {
        TunnelRig rig;
        rig.saveConfigs({testConfig(loopServer(1))});
        QVERIFY(rig.prefs.setBool(QStringLiteral("auto_connect"), true));
        TunnelProvider &t = rig.load();
        QVERIFY(rig.log.contains(QStringLiteral(
            "[tunnel_provider] auto-connect: armed=true (setting=true, configs=1, active=true)")));
        awaitTask(t.tryAutoConnect());
        QCOMPARE(t.state(), TunnelState::connected);
        QVERIFY(
            rig.log.contains(QStringLiteral("[tunnel_provider] auto-connect: start (enabled=true, "
                                            "hasConfig=true, state=disconnected)")));
        awaitTask(t.disconnect());
        awaitTask(t.tryAutoConnect());
        QVERIFY(
            rig.log.contains(QStringLiteral("[tunnel_provider] auto-connect: notArmed "
                                            "(enabled=true, hasConfig=true, state=disconnected)")));
        QCOMPARE(rig.count(QStringLiteral("TavrinStartDesktopVPN")), 1);
    }

    void autoConnectConsumedByBusy()
    {
        TunnelRig rig;
        rig.saveConfigs({testConfig(loopServer(1))});
        QVERIFY(rig.prefs.setBool(QStringLiteral("auto_connect"), true));
        TunnelProvider &t = rig.load();
        rig.core.hold(QStringLiteral("TavrinStartDesktopVPN"));
        auto manual = t.connect();
        QTRY_COMPARE(t.state(), TunnelState::connecting);
        awaitTask(t.tryAutoConnect());
        QVERIFY(
            rig.log.contains(QStringLiteral("[tunnel_provider] auto-connect: busy (enabled=true, "
                                            "hasConfig=true, state=connecting)")));
        rig.core.release(QStringLiteral("TavrinStartDesktopVPN"));
        awaitTask(std::move(manual));
        awaitTask(t.disconnect());
        awaitTask(t.tryAutoConnect());
        QCOMPARE(rig.count(QStringLiteral("TavrinStartDesktopVPN")), 1);
    }

    void autoConnectWatchdogOnlyLogs()
    {
        TunnelRig rig;
        rig.timings.autoConnectWatchdog = 20ms;
        QVERIFY(rig.prefs.setBool(QStringLiteral("auto_connect"), true));
        TunnelProvider &t = rig.load();
        QTRY_VERIFY(
            !rig.log.matching(QStringLiteral("[tunnel_provider] auto-connect: armed 30s ago"))
                 .isEmpty());
        QCOMPARE(t.state(), TunnelState::disconnected);
        awaitTask(t.tryAutoConnect());
        QVERIFY(rig.log.contains(
            QStringLiteral("[tunnel_provider] auto-connect: noConfig (enabled=true, "
                           "hasConfig=false, state=disconnected)")));
    }

    // ------------------------------------------------------------ latency sweep

    void sweepSkipsWhileConnectedAndJoinsARunningSweep()
    {
        TunnelRig rig;
        rig.saveConfigs({testConfig(loopServer(1)), testConfig(loopServer(2))});
        TunnelProvider &t = rig.load();
        QVERIFY(!t.latencyProbesBlocked());
        rig.core.scriptSteps(QStringLiteral("TavrinTestConnection"),
                             QJsonArray{QJsonObject{{QStringLiteral("text"), probeAnswer(30)}}},
                             true);
        rig.core.hold(QStringLiteral("TavrinTestConnection"));
        bool firstDone = false, secondDone = false;
        // A named closure: the coroutines read it after they suspend, so it must outlive them.
        const auto callThenMark = [&t](bool &done) -> QCoro::Task<void> {
            co_await t.pingAllServers();
            done = true;
        };
        auto first = callThenMark(firstDone);
        auto second = callThenMark(secondDone);
        QVERIFY(rig.log.contains(
            QStringLiteral("[tunnel_provider] joining the latency sweep already running")));
        QVERIFY(t.sweepInFlight());
        QTRY_COMPARE(rig.core.waiting(QStringLiteral("TavrinTestConnection")), 1);
        rig.core.release(QStringLiteral("TavrinTestConnection"));
        awaitTask(std::move(first));
        awaitTask(std::move(second));
        QVERIFY(firstDone && secondDone);
        QCOMPARE(rig.count(QStringLiteral("TavrinTestConnection")), 2);
        QCOMPARE(t.latencies(), (QMap<int, qint64>{{0, 30}, {1, 30}}));

        awaitTask(t.connect());
        rig.core.clearJournal();
        awaitTask(t.pingAllServers());
        QVERIFY(rig.log.contains(QStringLiteral("[tunnel_provider] skipping latency probe: tunnel "
                                                "is connected, probes would be captured by it")));
        QCOMPARE(rig.count(QStringLiteral("TavrinTestConnection")), 0);
    }

    void failedProbesKeepTheLastGoodLatency()
    {
        TunnelRig rig;
        rig.saveConfigs(
            {testConfig(loopServer(1)), testConfig(loopServer(2)), testConfig(loopServer(3))});
        TunnelProvider &t = rig.load();
        const auto text = [](const QString &s) {
            return QJsonObject{{QStringLiteral("text"), s}};
        };
        rig.core.scriptSteps(QStringLiteral("TavrinTestConnection"),
                             QJsonArray{text(probeAnswer(80)),
                                        text(QStringLiteral(R"({"error":"refused"})")),
                                        text(probeAnswer(-1))});
        awaitTask(t.pingAllServers());
        QCOMPARE(t.latencies(), (QMap<int, qint64>{{0, 80}, {1, -1}, {2, -1}}));

        rig.core.scriptSteps(QStringLiteral("TavrinTestConnection"),
                             QJsonArray{text(QStringLiteral(R"({"error":"refused"})")),
                                        text(QStringLiteral(R"({"error":"refused"})")),
                                        text(probeAnswer(0))});
        awaitTask(t.pingAllServers());
        QCOMPARE(t.latencies(), (QMap<int, qint64>{{0, 80}, {1, -1}, {2, 0}}));
        QVERIFY(rig.log.contains(QStringLiteral(
            "[tunnel_provider] probe 0 failed (unsuccessful: refused); keeping last known 80ms")));
        QVERIFY(rig.log.contains(QStringLiteral(
            "[tunnel_provider] probe 1 failed (unsuccessful: refused); keeping last known -1ms")));
        QCOMPARE(t.autoPickIndex(), 2);
    }

    void probeTimeoutCountsAsFailure()
    {
        TunnelRig rig;
        rig.timings.probeLimit = 30ms;
        rig.saveConfigs({testConfig(loopServer(1))});
        TunnelProvider &t = rig.load();
        rig.core.hold(QStringLiteral("TavrinTestConnection"));
        awaitTask(t.pingAllServers());
        QCOMPARE(t.latencies(), (QMap<int, qint64>{{0, -1}}));
    }

    void autoPickIndex_data()
    {
        QTest::addColumn<QList<int>>("probes");
        QTest::addColumn<int>("pick");
        QTest::newRow("tie at zero") << QList<int>{-1, 0, 0} << 1;
        QTest::newRow("fastest later") << QList<int>{80, 35, 35} << 1;
        QTest::newRow("all failed") << QList<int>{-1, -1} << -1;
        QTest::newRow("single") << QList<int>{12} << 0;
    }
    void autoPickIndex()
    {
        QFETCH(QList<int>, probes);
        QFETCH(int, pick);
        TunnelRig rig;
        QList<TunnelConfig> configs;
        QJsonArray steps;
        for (int i = 0; i < probes.size(); ++i) {
            configs.append(testConfig(loopServer(i + 1)));
            steps.append(QJsonObject{{QStringLiteral("text"), probeAnswer(probes[i])}});
        }
        rig.saveConfigs(configs);
        TunnelProvider &t = rig.load();
        QCOMPARE(t.autoPickIndex(), -1);
        rig.core.scriptSteps(QStringLiteral("TavrinTestConnection"), steps);
        awaitTask(t.pingAllServers());
        QCOMPARE(t.autoPickIndex(), pick);
    }

    void resultOfAProbedConfigurationThatWentAwayIsDropped()
    {
        TunnelRig rig;
        const QString a = loopServer(1), b = loopServer(2);
        rig.saveConfigs({testConfig(a), testConfig(b)});
        QVERIFY(rig.prefs.setStringList(QStringLiteral("managed_config_keys"), {a, b}));
        TunnelProvider &t = rig.load();
        rig.core.scriptSteps(QStringLiteral("TavrinTestConnection"),
                             QJsonArray{QJsonObject{{QStringLiteral("text"), probeAnswer(80)}}},
                             true);
        rig.core.hold(QStringLiteral("TavrinTestConnection"));
        auto sweep = t.pingAllServers();
        QTRY_COMPARE(rig.core.waiting(QStringLiteral("TavrinTestConnection")), 1);
        // While a is probed, the served list drops it; b moves to index 0.
        awaitTask(t.syncManagedConfigs({testConfig(b)}));
        rig.core.release(QStringLiteral("TavrinTestConnection"));
        awaitTask(std::move(sweep));
        QCOMPARE(t.configs().size(), 1);
        QVERIFY2(!t.latencies().contains(0), "a's latency must not land on b");
    }

    void firstSweepStartsAfterLoading()
    {
        TunnelRig rig;
        rig.timings.firstSweepDelay = 20ms;
        rig.saveConfigs({testConfig(loopServer(1))});
        rig.core.scriptSteps(QStringLiteral("TavrinTestConnection"),
                             QJsonArray{QJsonObject{{QStringLiteral("text"), probeAnswer(7)}}});
        TunnelProvider &t = rig.load();
        QVERIFY(t.latencies().isEmpty());
        QTRY_COMPARE(t.latencies(), (QMap<int, qint64>{{0, 7}}));
    }
};

QTEST_GUILESS_MAIN(TestTunnelMonitoring)
#include "tst_tunnel_monitoring.moc"
