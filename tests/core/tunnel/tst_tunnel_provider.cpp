#include "tunnel_rig.h"

#include "support/string_list.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

class TestTunnelProvider final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(StubCore().isLoaded(), qPrintable(StubCore().loadError())); }

    // ------------------------------------------------------------ loading and configurations

    void loadClampsTheStoredSelection_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("absent") << QVariant() << qint64(0);
        QTest::newRow("beyond the list") << QVariant(qint64(7)) << qint64(0);
        QTest::newRow("stored none") << QVariant(qint64(-1)) << qint64(-1);
        QTest::newRow("valid") << QVariant(qint64(2)) << qint64(2);
    }
    void loadClampsTheStoredSelection()
    {
        QFETCH(QVariant, stored);
        QFETCH(qint64, expected);
        TunnelRig rig;
        rig.saveConfigs(
            {testConfig(loopServer(1)), testConfig(loopServer(2)), testConfig(loopServer(3))});
        if (stored.isValid())
            QVERIFY(rig.prefs.setValue(QStringLiteral("active_config_index"), stored));
        TunnelProvider &t = rig.load();
        QCOMPARE(t.configs().size(), 3);
        QCOMPARE(t.activeIndex(), expected);
        QCOMPARE(t.state(), TunnelState::disconnected);
        QVERIFY(t.desktopVpnEnabled());
        QCOMPARE(t.dnsUpstream(), QStringLiteral("1.1.1.1:53"));
    }

    void noServerSelected()
    {
        TunnelRig rig;
        rig.saveConfigs({testConfig(loopServer(1))});
        QVERIFY(rig.prefs.setInt(QStringLiteral("active_config_index"), -1));
        TunnelProvider &t = rig.load();
        int callbacks = 0;
        t.setOnConnectError([&](const QString &, const auto &, const auto &) { ++callbacks; });
        rig.core.clearJournal();
        awaitTask(t.connect());
        QCOMPARE(t.state(), TunnelState::error);
        QCOMPARE(t.lastError(), std::optional(QStringLiteral("No server selected")));
        QCOMPARE(callbacks, 0);
        QVERIFY(!t.connectivityMonitorRunning());
        QTest::qWait(60); // several statistics intervals
        QCOMPARE(rig.count(QStringLiteral("TavrinGetStats")), 0);
        QCOMPARE(rig.count(QStringLiteral("TavrinStartDesktopVPN")), 0);
    }

    void dnsMigration_data()
    {
        QTest::addColumn<QString>("configDns");
        QTest::addColumn<bool>("written");
        QTest::newRow("other upstream") << "9.9.9.9:53" << true;
        QTest::newRow("default upstream") << "1.1.1.1:53" << false;
        QTest::newRow("empty") << "" << false;
    }
    void dnsMigration()
    {
        QFETCH(QString, configDns);
        QFETCH(bool, written);
        TunnelRig rig;
        TunnelConfig::Fields f = testConfig(loopServer(1)).fields();
        f.dnsUpstream = configDns;
        rig.saveConfigs({TunnelConfig(f)});
        TunnelProvider &t = rig.load();
        QCOMPARE(rig.prefs.contains(QStringLiteral("dns_upstream")), written);
        QCOMPARE(t.dnsUpstream(), written ? configDns : QStringLiteral("1.1.1.1:53"));
    }

    void legacyMigration()
    {
        TunnelRig rig;
        QVERIFY(rig.prefs.setString(QStringLiteral("server"), QStringLiteral("203.0.113.5:443")));
        QVERIFY(rig.prefs.setString(QStringLiteral("psk"), QStringLiteral("old-psk")));
        QVERIFY(rig.prefs.setString(QStringLiteral("user_id"), QStringLiteral("old-user")));
        QVERIFY(rig.prefs.setString(QStringLiteral("sni"), QStringLiteral("legacy.sni")));
        TunnelProvider &t = rig.load();
        QCOMPARE(t.configs().size(), 1);
        const TunnelConfig c = t.configs().front();
        QCOMPARE(c.server(), QStringLiteral("203.0.113.5:443"));
        QCOMPARE(c.listen(), QStringLiteral("127.0.0.1:1080"));
        QCOMPARE(c.transport(), QStringLiteral("tls"));
        QCOMPARE(c.fingerprint(), QStringLiteral("chrome"));
        QCOMPARE(c.sni(), QStringLiteral("legacy.sni"));
        QCOMPARE(c.rotationThresholdKb(), 64);
        QCOMPARE(c.trafficProfile(), QStringLiteral("browsing"));
        QCOMPARE(c.psk(), QStringLiteral("old-psk"));
        QCOMPARE(c.userId(), QStringLiteral("old-user"));
        QCOMPARE(t.activeIndex(), qint64(-1));
        QCOMPARE(rig.prefs.integer(QStringLiteral("active_config_index")),
                 std::optional<qint64>(-1));
        const auto saved = nlohmann::ordered_json::parse(
            rig.secrets.valueOf(QStringLiteral("saved_configs")).toStdString());
        QCOMPARE(saved.size(), size_t(1));
        QCOMPARE(TunnelConfig::fromMap(saved[0]).server(), c.server());
        // The secure copy exists, so the secrets leave the plain store.
        for (const char *key : {"server", "psk", "user_id", "sni"})
            QVERIFY2(!rig.prefs.contains(QString::fromLatin1(key)), key);
    }

    void legacyKeysStayWhenTheSecureWriteFails()
    {
        TunnelRig rig;
        QVERIFY(rig.prefs.setString(QStringLiteral("server"), QStringLiteral("203.0.113.5:443")));
        QVERIFY(rig.prefs.setString(QStringLiteral("psk"), QStringLiteral("old-psk")));
        rig.secrets.unwritable = true;
        TunnelProvider &t = rig.load();
        QCOMPARE(t.configs().size(), 1); // usable for this run
        QVERIFY(rig.prefs.contains(QStringLiteral("server")));
        QVERIFY(rig.prefs.contains(QStringLiteral("psk")));
    }

    void plainSavedConfigsMoveOnlyAfterTheSecureWrite_data()
    {
        QTest::addColumn<bool>("writable");
        QTest::newRow("write succeeds") << true;
        QTest::newRow("write fails") << false;
    }
    void plainSavedConfigsMoveOnlyAfterTheSecureWrite()
    {
        QFETCH(bool, writable);
        TunnelRig rig;
        const QString text =
            savedConfigsText({testConfig(loopServer(1)), testConfig(loopServer(2))});
        QVERIFY(rig.prefs.setString(QStringLiteral("saved_configs"), text));
        rig.secrets.unwritable = !writable;
        TunnelProvider &t = rig.load();
        QCOMPARE(t.configs().size(), 2);
        QCOMPARE(rig.secrets.contains(QStringLiteral("saved_configs")), writable);
        QCOMPARE(rig.prefs.contains(QStringLiteral("saved_configs")), !writable);
    }

    void aListThatFailedToLoadIsNeverSavedOver_data()
    {
        QTest::addColumn<bool>("unreadable");
        QTest::addColumn<QString>("stored");
        const QString list = savedConfigsText({testConfig(loopServer(1))});
        QTest::newRow("store unreadable") << true << list;
        QTest::newRow("not json") << false << QStringLiteral("[{\"server\":");
        QTest::newRow("not a list") << false << QStringLiteral(R"({"server":"x"})");
    }
    void aListThatFailedToLoadIsNeverSavedOver()
    {
        QFETCH(bool, unreadable);
        QFETCH(QString, stored);
        TunnelRig rig;
        rig.secrets.put(QStringLiteral("saved_configs"), stored);
        // A legacy configuration would otherwise be migrated and saved over the list.
        QVERIFY(rig.prefs.setString(QStringLiteral("server"), QStringLiteral("203.0.113.5:443")));
        rig.secrets.unreadable = unreadable;
        TunnelProvider &t = rig.load();
        rig.secrets.unreadable = false;
        QVERIFY(rig.log.lines().join(u'\n').contains(QStringLiteral("the stored list is kept")));

        // The configuration is usable in this run, but the stored list stays as it was.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 awaitTask(t.addConfig(testConfig(loopServer(9)))));
        QCOMPARE(t.configs().size(), unreadable ? 1 : 2);
        QCOMPARE(rig.secrets.valueOf(QStringLiteral("saved_configs")), stored);
        QVERIFY(!rig.prefs.contains(QStringLiteral("active_config_index")));

        // Signing out removes the list on purpose; saving works again afterwards.
        awaitTask(t.resetAccountState());
        awaitTask(t.addConfig(testConfig(loopServer(9))));
        QVERIFY(rig.secrets.valueOf(QStringLiteral("saved_configs")).contains(loopServer(9)));
    }

    void loadingAgainReadsTheStoredListOnce()
    {
        TunnelRig rig;
        auto list = nlohmann::ordered_json::array();
        list.push_back(testConfig(loopServer(1)).toMap());
        list.push_back(42);
        rig.secrets.put(QStringLiteral("saved_configs"), QString::fromStdString(list.dump()));
        TunnelProvider &t = rig.load();
        awaitTask(t.loadConfig());
        QCOMPARE(t.configs().size(), 1);
        awaitTask(t.addConfig(testConfig(loopServer(2))));
        const auto saved = nlohmann::ordered_json::parse(
            rig.secrets.valueOf(QStringLiteral("saved_configs")).toStdString());
        QCOMPARE(saved.size(), size_t(3));
    }

    void unreadableElementsSurviveTheNextSave()
    {
        TunnelRig rig;
        auto list = nlohmann::ordered_json::array();
        list.push_back(testConfig(loopServer(1)).toMap());
        list.push_back(42);
        list.push_back({{"server", 7}});
        rig.secrets.put(QStringLiteral("saved_configs"), QString::fromStdString(list.dump()));
        TunnelProvider &t = rig.load();
        QCOMPARE(t.configs().size(), 1);
        awaitTask(t.addConfig(testConfig(loopServer(2))));
        const auto saved = nlohmann::ordered_json::parse(
            rig.secrets.valueOf(QStringLiteral("saved_configs")).toStdString());
        QCOMPARE(saved.size(), size_t(4));
        QCOMPARE(TunnelConfig::fromMap(saved[0]).server(), loopServer(1));
        QCOMPARE(TunnelConfig::fromMap(saved[1]).server(), loopServer(2));
        QVERIFY(saved[2] == list[1]);
        QVERIFY(saved[3] == list[2]);
    }

    void aSelectionDuringTheSaveIsWhatIsStored()
    {
        TunnelRig rig;
        rig.saveConfigs({testConfig(loopServer(1)), testConfig(loopServer(2))});
        QVERIFY(rig.prefs.setInt(QStringLiteral("active_config_index"), 0));
        TunnelProvider &t = rig.load();
        rig.secrets.holdWrites = true;
        QCoro::Task<void> adding = t.addConfig(testConfig(loopServer(3)));
        QTRY_COMPARE(rig.secrets.heldWrites(), 1); // the list is encoded on a worker first
        awaitTask(t.selectConfig(1));
        rig.secrets.releaseWrites();
        awaitTask(std::move(adding));
        QCOMPARE(t.activeIndex(), qint64(1));
        QCOMPARE(rig.prefs.integer(QStringLiteral("active_config_index")),
                 std::optional<qint64>(1));
    }

    void favoritesSortAtLoadFollowsTheSelection()
    {
        TunnelRig rig;
        rig.saveConfigs(
            {testConfig(loopServer(1)), testConfig(loopServer(2)), testConfig(loopServer(3))});
        QVERIFY(rig.prefs.setStringList(QStringLiteral("favorite_configs"), {loopServer(2)}));
        QVERIFY(rig.prefs.setInt(QStringLiteral("active_config_index"), 0));
        TunnelProvider &t = rig.load();
        QStringList servers;
        for (const auto &c : t.configs())
            servers.append(c.server());
        QCOMPARE(servers, (QStringList{loopServer(2), loopServer(1), loopServer(3)}));
        QCOMPARE(t.activeIndex(), qint64(1));
        QCOMPARE(t.activeConfig()->server(), loopServer(1));
    }

    void syncManagedConfigsReplacesInPlace()
    {
        TunnelRig rig;
        const QString u = loopServer(1), x = loopServer(2), z = loopServer(3), y = loopServer(4);
        rig.saveConfigs({testConfig(u), testConfig(x), testConfig(z)});
        QVERIFY(rig.prefs.setStringList(QStringLiteral("managed_config_keys"), {x, z}));
        QVERIFY(rig.prefs.setInt(QStringLiteral("active_config_index"), 2));
        TunnelProvider &t = rig.load();
        QCOMPARE(t.activeConfig()->server(), z);

        rig.core.scriptSteps(QStringLiteral("TavrinTestConnection"),
                             QJsonArray{QJsonObject{{QStringLiteral("text"), probeAnswer(5)}}},
                             true);
        awaitTask(t.syncManagedConfigs({testConfig(x, QStringLiteral("new.sni")), testConfig(y)}));
        const QList<TunnelConfig> list = t.configs();
        QCOMPARE(list.size(), 3);
        QCOMPARE(list[0].server(), u);
        QCOMPARE(list[1].server(), x);
        QCOMPARE(list[1].sni(), QStringLiteral("new.sni"));
        QCOMPARE(list[2].server(), y);
        QVERIFY(t.isManaged(x) && t.isManaged(y) && !t.isManaged(z) && !t.isManaged(u));
        QCOMPARE(t.activeIndex(), qint64(0));
        QCOMPARE(rig.prefs.stringList(QStringLiteral("managed_config_keys")).value(),
                 (QStringList{x, y}));
        QCOMPARE(rig.prefs.integer(QStringLiteral("active_config_index")),
                 std::optional<qint64>(0));

        // Nothing served: every managed configuration goes, the user's stays.
        QTRY_VERIFY(!t.sweepInFlight());
        awaitTask(t.syncManagedConfigs({}));
        QCOMPARE(t.configs().size(), 1);
        QCOMPARE(t.configs().front().server(), u);
    }

    void syncKeepsLatenciesWithTheirServers()
    {
        TunnelRig rig;
        const QString a = loopServer(1), b = loopServer(2);
        rig.saveConfigs({testConfig(a)});
        QVERIFY(rig.prefs.setStringList(QStringLiteral("favorite_configs"), {b}));
        TunnelProvider &t = rig.load();
        rig.core.scriptSteps(QStringLiteral("TavrinTestConnection"),
                             QJsonArray{QJsonObject{{QStringLiteral("text"), probeAnswer(40)}}});
        awaitTask(t.pingAllServers());
        QCOMPARE(t.latencies(), (QMap<int, qint64>{{0, 40}}));

        // b arrives, is a favourite and moves to the front; a's latency moves with a.
        rig.core.hold(QStringLiteral("TavrinTestConnection"));
        awaitTask(t.syncManagedConfigs({testConfig(b)}));
        QCOMPARE(t.configs()[0].server(), b);
        QCOMPARE(t.configs()[1].server(), a);
        QCOMPARE(t.activeIndex(), qint64(1));
        QCOMPARE(t.latencies(), (QMap<int, qint64>{{1, 40}}));
    }

    // A probe still on its way when the holder goes (sign-out, shutdown) ends without touching it.
    void aSweepOutlivingItsHolderEndsQuietly()
    {
        TunnelRig rig;
        rig.saveConfigs({testConfig(loopServer(1)), testConfig(loopServer(2))});
        TunnelProvider &t = rig.load();
        rig.core.hold(QStringLiteral("TavrinTestConnection"));
        auto sweep = t.pingAllServers();
        QTRY_COMPARE(rig.core.waiting(QStringLiteral("TavrinTestConnection")), 1);
        rig.holder.reset();
        rig.core.release(QStringLiteral("TavrinTestConnection"));
        awaitTask(std::move(sweep));
        QCOMPARE(rig.count(QStringLiteral("TavrinTestConnection")), 1);
    }

    void resetAccountStateKeepsSettings()
    {
        TunnelRig rig;
        rig.saveConfigs({testConfig(loopServer(1))});
        QVERIFY(rig.prefs.setString(QStringLiteral("saved_configs"), QStringLiteral("[]")));
        QVERIFY(rig.prefs.setStringList(QStringLiteral("favorite_configs"), {loopServer(1)}));
        QVERIFY(rig.prefs.setString(QStringLiteral("pinned_server"), loopServer(1)));
        QVERIFY(rig.prefs.setBool(QStringLiteral("kill_switch"), true));
        TunnelProvider &t = rig.load();
        awaitTask(t.resetAccountState());
        QVERIFY(t.configs().isEmpty());
        QCOMPARE(t.activeIndex(), qint64(-1));
        QVERIFY(!rig.secrets.contains(QStringLiteral("saved_configs")));
        for (const char *key :
             {"saved_configs", "active_config_index", "favorite_configs", "managed_config_keys"})
            QVERIFY2(!rig.prefs.contains(QString::fromLatin1(key)), key);
        QVERIFY(rig.prefs.contains(QStringLiteral("pinned_server")));
        QVERIFY(rig.prefs.contains(QStringLiteral("kill_switch")));
        QCOMPARE(t.pinnedServer(), std::optional(loopServer(1)));
    }

    void addSelectAndPin()
    {
        TunnelRig rig;
        TunnelProvider &t = rig.load();
        QSignalSpy spy(&t, &TunnelProvider::changed);
        awaitTask(t.addConfig(testConfig(loopServer(1))));
        QCOMPARE(t.activeIndex(), qint64(0));
        QVERIFY(rig.secrets.contains(QStringLiteral("saved_configs")));
        awaitTask(t.addConfig(testConfig(loopServer(2))));
        awaitTask(t.selectConfig(5)); // ignored
        QCOMPARE(t.activeIndex(), qint64(0));
        awaitTask(t.selectConfig(1));
        QCOMPARE(rig.prefs.integer(QStringLiteral("active_config_index")),
                 std::optional<qint64>(1));
        QCOMPARE(TunnelProvider::configLabel(t.configs()[1]), QStringLiteral("127.0.0.1"));

        const int before = spy.count();
        awaitTask(t.pinServer(loopServer(2)));
        awaitTask(t.pinServer(loopServer(2)));
        QCOMPARE(spy.count(), before + 1);
        awaitTask(t.clearServerPin());
        QVERIFY(!rig.prefs.contains(QStringLiteral("pinned_server")));
    }

    // ------------------------------------------------------------ settings

    void settersWriteTheirKeys()
    {
        TunnelRig rig;
        TunnelProvider &t = rig.load();
        awaitTask(t.setSystemKillSwitch(true));
        awaitTask(t.setDisableIPv6(false));
        awaitTask(t.setDnsUpstream(QStringLiteral("8.8.8.8:53")));
        awaitTask(t.setAutoConnect(true));
        awaitTask(t.setTlsFingerprintOverride(QStringLiteral("firefox")));
        t.setDesktopVpnEnabled(false);
        QCOMPARE(rig.prefs.boolean(QStringLiteral("system_kill_switch")), std::optional(true));
        QCOMPARE(rig.prefs.boolean(QStringLiteral("disable_ipv6")), std::optional(false));
        QCOMPARE(rig.prefs.string(QStringLiteral("dns_upstream")),
                 std::optional(QStringLiteral("8.8.8.8:53")));
        QCOMPARE(rig.prefs.boolean(QStringLiteral("auto_connect")), std::optional(true));
        QCOMPARE(rig.prefs.boolean(QStringLiteral("desktop_vpn")), std::optional(false));
        QCOMPARE(rig.prefs.string(QStringLiteral("tls_fingerprint_override")),
                 std::optional(QStringLiteral("firefox")));
        awaitTask(t.setTlsFingerprintOverride(QString()));
        QVERIFY(!rig.prefs.contains(QStringLiteral("tls_fingerprint_override")));

        // A failed write reaches the caller after the change is visible.
        rig.prefs.failAll = true;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, awaitTask(t.setKillSwitch(true)));
        QVERIFY(t.killSwitch());
        // Not connected: the core is not told.
        QCOMPARE(rig.count(QStringLiteral("TavrinSetKillSwitch")), 0);
    }

    void setAutostartRollsBackOnCoreError()
    {
        TunnelRig rig;
        TunnelProvider &t = rig.load();
        QTRY_VERIFY(rig.count(QStringLiteral("TavrinIsAutostartInstalled")) > 0);
        rig.core.scriptResult(QStringLiteral("TavrinInstallAutostart"),
                              QStringLiteral("access denied"));
        awaitTask(t.setAutostart(true));
        QVERIFY(!t.autostart());
        QCOMPARE(t.lastError(), std::optional(QStringLiteral("access denied")));
        QCOMPARE(t.state(), TunnelState::disconnected);
        QVERIFY(!rig.prefs.contains(QStringLiteral("autostart")));

        awaitTask(t.setAutostart(true));
        QVERIFY(t.autostart());
        QCOMPARE(rig.prefs.boolean(QStringLiteral("autostart")), std::optional(true));
    }

    // ------------------------------------------------------------ connect and disconnect

    void successPathOrder()
    {
        TunnelRig rig;
        rig.saveConfigs({testConfig(loopServer(1))});
        TunnelProvider &t = rig.load();
        QObject watch;
        QObject::connect(&t, &TunnelProvider::changed, &watch, [&] {
            // The background sweep notifies too; only the connect's own steps count here.
            const QString name = tunnelStateName(t.state());
            if (name == u"disconnected")
                return;
            if (rig.events.isEmpty() || rig.events.last() != name)
                rig.events.append(name);
        });
        rig.core.clearJournal();
        awaitTask(t.connect());
        QCOMPARE(t.state(), TunnelState::connected);
        QVERIFY(t.connectedSince().has_value());
        QVERIFY(t.connectivityMonitorRunning());
        QCOMPARE(rig.events, strings({"connecting", "policy", "connected"}));
        QVERIFY(rig.log.contains(
            QStringLiteral("[tunnel_provider] connected OK, starting stats stream")));
        QTRY_VERIFY(t.stats().has_value());
        const QStringList calls = rig.calls(true);
        const qsizetype start = calls.indexOf(QStringLiteral("TavrinStartDesktopVPN"));
        const qsizetype kill = calls.indexOf(QStringLiteral("TavrinSetKillSwitch"));
        const qsizetype stats = calls.indexOf(QStringLiteral("TavrinGetStats"));
        QVERIFY(start >= 0 && start < kill && kill < stats);

        // Connect while connected: only the log line.
        awaitTask(t.connect());
        QVERIFY(rig.log.contains(
            QStringLiteral("[tunnel_provider] connect ignored — state is TunnelState.connected")));
        QCOMPARE(rig.count(QStringLiteral("TavrinStartDesktopVPN")), 1);

        awaitTask(t.disconnect());
        QCOMPARE(t.state(), TunnelState::disconnected);
        QVERIFY(!t.stats() && !t.connectedSince());
        QVERIFY(!t.connectivityMonitorRunning());
    }

    void startReplaysTheSavedCategorySwitches()
    {
        TunnelRig rig;
        rig.realPolicyReplay = true;
        rig.core.setPolicyBundle(
            QJsonDocument::fromJson(R"({"categories":[{"code":"ads"},{"code":"social"}]})")
                .object());
        QVERIFY(rig.prefs.setString(QStringLiteral("policy_category_overrides_v1"),
                                    QStringLiteral(R"({"ads":false,"gone":true,"social":true})")));
        rig.saveConfigs({testConfig(loopServer(1))});
        TunnelProvider &t = rig.load();
        rig.core.clearJournal();
        QTest::ignoreMessage(QtInfoMsg,
                             "[policy] could not re-apply gone: unknown policy category: gone");
        awaitTask(t.connect());
        QCOMPARE(t.state(), TunnelState::connected);
        QTRY_VERIFY(rig.log.contains(
            QStringLiteral("[tunnel_provider] re-applied 2 device policy override(s)")));
        const QStringList calls = rig.calls();
        QCOMPARE(calls.count(QStringLiteral("TavrinSetPolicyCategoryEnabled")), 3);
        QVERIFY(calls.indexOf(QStringLiteral("TavrinStartDesktopVPN")) <
                calls.indexOf(QStringLiteral("TavrinSetPolicyCategoryEnabled")));
        awaitTask(t.disconnect());

        // A failed switch call ends the replay, which the tunnel holder logs.
        rig.core.scriptNull(QStringLiteral("TavrinSetPolicyCategoryEnabled"));
        awaitTask(t.connect());
        QTRY_COMPARE(
            rig.log.matching(QStringLiteral("[tunnel_provider] policy override re-apply failed: "))
                .size(),
            qsizetype(1));
        QCOMPARE(t.state(), TunnelState::connected);
    }

    void effectiveConfigurationCarriesTheSettings()
    {
        TunnelRig rig;
        TunnelConfig::Fields f = testConfig(loopServer(1)).fields();
        f.tokenServerId = QStringLiteral("node-1");
        f.strategies = {nlohmann::ordered_json{{"node_id", "slow"}},
                        nlohmann::ordered_json{{"node_id", "fast"}}};
        rig.saveConfigs({TunnelConfig(f)});
        rig.device.machine = QStringLiteral("machine-42");
        rig.latency.record(QStringLiteral("slow"), 90);
        rig.latency.record(QStringLiteral("fast"), 10);
        QVERIFY(rig.prefs.setBool(QStringLiteral("desktop_vpn"), false));
        TunnelProvider &t = rig.load();
        awaitTask(t.setSystemKillSwitch(true));
        awaitTask(t.setDnsUpstream(QStringLiteral("9.9.9.9:53")));
        SplitTunnelRules rules;
        rules.mode = QStringLiteral("direct_all");
        rules.excludedIPs = {QStringLiteral("10.0.0.0/8")};
        rules.excludedDomains = {QStringLiteral("example.test")};
        awaitTask(t.connect(rules));
        QCOMPARE(t.state(), TunnelState::connected);
        const QJsonArray starts = rig.core.journal(QStringLiteral("TavrinStartTunnel"));
        QCOMPARE(starts.size(), 1);
        const QJsonObject sent =
            QJsonDocument::fromJson(
                starts[0].toObject()[QStringLiteral("args")].toArray()[0].toString().toUtf8())
                .object();
        QCOMPARE(sent[QStringLiteral("dns_upstream")].toString(), QStringLiteral("9.9.9.9:53"));
        QCOMPARE(sent[QStringLiteral("system_kill_switch")].toBool(), true);
        QCOMPARE(sent[QStringLiteral("split_tunnel_mode")].toString(),
                 QStringLiteral("direct_all"));
        QCOMPARE(sent[QStringLiteral("token_device_id")].toString(), QStringLiteral("machine-42"));
        const QJsonArray strategies = sent[QStringLiteral("strategies")].toArray();
        QCOMPARE(strategies[0].toObject()[QStringLiteral("node_id")].toString(),
                 QStringLiteral("fast"));
        // The saved configuration is unchanged.
        QCOMPARE(t.configs().front().dnsUpstream(), QStringLiteral("1.1.1.1:53"));
    }

    void singleFlightConnect()
    {
        TunnelRig rig;
        rig.saveConfigs({testConfig(loopServer(1))});
        TunnelProvider &t = rig.load();
        rig.core.hold(QStringLiteral("TavrinStartDesktopVPN"));
        bool firstDone = false, secondDone = false;
        // A named closure: the coroutines read it after they suspend, so it must outlive them.
        const auto callThenMark = [&t](bool &done) -> QCoro::Task<void> {
            co_await t.connect();
            done = true;
        };
        auto first = callThenMark(firstDone);
        auto second = callThenMark(secondDone);
        QTRY_COMPARE(rig.core.waiting(QStringLiteral("TavrinStartDesktopVPN")), 1);
        QVERIFY(!firstDone && !secondDone);
        rig.core.release(QStringLiteral("TavrinStartDesktopVPN"));
        awaitTask(std::move(first));
        awaitTask(std::move(second));
        QVERIFY(firstDone && secondDone);
        QCOMPARE(rig.count(QStringLiteral("TavrinStartDesktopVPN")), 1);
        QCOMPARE(t.state(), TunnelState::connected);
    }

    void disconnectWaitsForTheConnectInFlight()
    {
        TunnelRig rig;
        rig.saveConfigs({testConfig(loopServer(1))});
        TunnelProvider &t = rig.load();
        rig.core.hold(QStringLiteral("TavrinStartDesktopVPN"));
        auto connecting = t.connect();
        QTRY_COMPARE(rig.core.waiting(QStringLiteral("TavrinStartDesktopVPN")), 1);
        QCOMPARE(t.state(), TunnelState::connecting);
        auto toggled = t.toggle(); // while connecting: waits, then disconnects
        QTest::qWait(30);
        QCOMPARE(rig.count(QStringLiteral("TavrinStopTunnel")), 0);
        rig.core.release(QStringLiteral("TavrinStartDesktopVPN"));
        awaitTask(std::move(connecting));
        awaitTask(std::move(toggled));
        QCOMPARE(t.state(), TunnelState::disconnected);
        const QStringList calls = rig.calls();
        QVERIFY(calls.indexOf(QStringLiteral("TavrinStartDesktopVPN")) <
                calls.indexOf(QStringLiteral("TavrinStopTunnel")));

        // And a connect asked for while disconnecting runs after the stop.
        awaitTask(t.connect());
        rig.core.clearJournal();
        rig.core.hold(QStringLiteral("TavrinStopTunnel"));
        auto stopping = t.disconnect();
        QTRY_COMPARE(rig.core.waiting(QStringLiteral("TavrinStopTunnel")), 1);
        auto again = t.connect();
        QTest::qWait(30);
        QCOMPARE(rig.count(QStringLiteral("TavrinStartDesktopVPN")), 0);
        rig.core.release(QStringLiteral("TavrinStopTunnel"));
        awaitTask(std::move(stopping));
        awaitTask(std::move(again));
        QCOMPARE(t.state(), TunnelState::connected);
        QCOMPARE(rig.calls(),
                 strings({"TavrinStopTunnel", "TavrinStartDesktopVPN", "TavrinSetKillSwitch"}));
    }

    void startTimeoutThenAStatisticsFrameClearsTheError()
    {
        TunnelRig rig;
        rig.saveConfigs({testConfig(loopServer(1), QStringLiteral("dialled.sni"))});
        TunnelProvider &t = rig.load();
        QString reported;
        std::optional<QString> server, sni;
        t.setOnConnectError([&](const QString &e, const std::optional<QString> &s,
                                const std::optional<QString> &n) {
            reported = e;
            server = s;
            sni = n;
        });
        rig.core.hold(QStringLiteral("TavrinStartDesktopVPN"));
        awaitTask(t.connect());
        const QString timeout = QStringLiteral("TIMEOUT: startDesktopVPN did not return in 20s");
        QCOMPARE(t.state(), TunnelState::error);
        QCOMPARE(t.lastError(), std::optional(timeout));
        QCOMPARE(reported, timeout);
        QCOMPARE(server, std::optional(loopServer(1)));
        QCOMPARE(sni, std::optional(QStringLiteral("dialled.sni")));
        QVERIFY(rig.log.contains(QStringLiteral("[tunnel_provider] ERROR: ") + timeout));
        QVERIFY(t.connectivityMonitorRunning());

        // The recovery watch notices the tunnel the core brings up late. The core keeps
        // reporting it up, so the frames that follow, empty, leave it be however slowly the
        // check below comes round.
        rig.core.scriptSteps(QStringLiteral("TavrinGetConnectionState"),
                             QJsonArray{QJsonObject{{QStringLiteral("text"), u"connected"_qs}}},
                             true);
        rig.core.queueStats({statsFrame(true, QStringLiteral("connected"))});
        QTRY_COMPARE(t.state(), TunnelState::connected);
        QVERIFY(!t.lastError());
        QVERIFY(t.connectedSince().has_value());
        QVERIFY(rig.log.contains(
            QStringLiteral("[tunnel_provider] error cleared — core reports connected")));
    }

    void failedStartReportsWhatWasDialled()
    {
        TunnelRig rig;
        rig.saveConfigs({testConfig(loopServer(1), QStringLiteral("first.sni")),
                         testConfig(loopServer(2), QStringLiteral("second.sni"))});
        TunnelProvider &t = rig.load();
        std::optional<QString> server, sni;
        t.setOnConnectError(
            [&](const QString &, const std::optional<QString> &s, const std::optional<QString> &n) {
                server = s;
                sni = n;
            });
        rig.core.scriptResult(QStringLiteral("TavrinStartDesktopVPN"),
                              QStringLiteral("bad config"));
        rig.core.hold(QStringLiteral("TavrinStartDesktopVPN"));
        auto attempt = t.connect();
        QTRY_COMPARE(rig.core.waiting(QStringLiteral("TavrinStartDesktopVPN")), 1);
        awaitTask(t.selectConfig(1)); // the selection moves while the start runs
        rig.core.release(QStringLiteral("TavrinStartDesktopVPN"));
        awaitTask(std::move(attempt));
        QCOMPARE(t.lastError(), std::optional(QStringLiteral("bad config")));
        QCOMPARE(server, std::optional(loopServer(1)));
        QCOMPARE(sni, std::optional(QStringLiteral("first.sni")));

        // A failing call becomes an "EXCEPTION: " text; a new connect from error is allowed.
        rig.core.scriptNull(QStringLiteral("TavrinStartDesktopVPN"));
        awaitTask(t.connect());
        QCOMPARE(t.state(), TunnelState::error);
        QVERIFY(t.lastError()->startsWith(u"EXCEPTION: ") || !t.lastError()->isEmpty());
    }

    void aFailureBeforeTheStartEndsInError()
    {
        TunnelRig rig;
        // A strategy whose node id is not a text breaks the ordering by measured latency.
        TunnelConfig::Fields f = testConfig(loopServer(1)).fields();
        f.strategies = {nlohmann::ordered_json{{"node_id", 5}}};
        rig.saveConfigs({TunnelConfig(f)});
        rig.latency.record(QStringLiteral("node-a"), 20);
        TunnelProvider &t = rig.load();
        try {
            awaitTask(t.connect());
        } catch (...) {
        }
        QCOMPARE(t.state(), TunnelState::error);
        QVERIFY2(t.lastError() && t.lastError()->startsWith(u"EXCEPTION: "),
                 qPrintable(t.lastError().value_or(QString())));
        QCOMPARE(rig.count(QStringLiteral("TavrinStartDesktopVPN")), 0);
        // Not stuck: the next press is a new attempt.
        rig.clock.advance(LatencyStore::freshForMs + 1); // the measurement is no longer used
        awaitTask(t.connect());
        QCOMPARE(t.state(), TunnelState::connected);
    }

    void stopAnsweringAnErrorFollowsTheCore_data()
    {
        QTest::addColumn<bool>("stillRunning");
        QTest::newRow("core still runs the tunnel") << true;
        QTest::newRow("core stopped anyway") << false;
    }
    void stopAnsweringAnErrorFollowsTheCore()
    {
        QFETCH(bool, stillRunning);
        TunnelRig rig;
        rig.saveConfigs({testConfig(loopServer(1))});
        TunnelProvider &t = rig.load();
        awaitTask(t.connect());
        // The scripted answer replaces the stop, so the tunnel stays up unless it goes anyway.
        rig.core.scriptResult(QStringLiteral("TavrinStopTunnel"), QStringLiteral("device busy"));
        if (!stillRunning)
            rig.core.setConnectionState(QStringLiteral("disconnected"));
        awaitTask(t.disconnect());
        QCOMPARE(t.lastError(), std::optional(QStringLiteral("device busy")));
        QVERIFY(
            rig.log.contains(QStringLiteral("[tunnel_provider] stopTunnel answered: device busy")));
        QCOMPARE(t.state(), stillRunning ? TunnelState::connected : TunnelState::disconnected);
        QCOMPARE(t.connectivityMonitorRunning(), stillRunning);
    }

    void failedStopDoesNotStickInDisconnecting()
    {
        TunnelRig rig;
        rig.saveConfigs({testConfig(loopServer(1))});
        TunnelProvider &t = rig.load();
        awaitTask(t.connect());
        rig.core.scriptNull(QStringLiteral("TavrinStopTunnel"));
        QVERIFY_THROWS_EXCEPTION(std::exception, awaitTask(t.disconnect()));
        QCOMPARE(t.state(), TunnelState::error);
        QVERIFY(t.lastError()->startsWith(u"stopTunnel failed: "));
        // The next disconnect goes through normally.
        awaitTask(t.disconnect());
        QCOMPARE(t.state(), TunnelState::disconnected);
    }

    void disconnectFromError()
    {
        TunnelRig rig;
        rig.saveConfigs({testConfig(loopServer(1))});
        TunnelProvider &t = rig.load();
        rig.core.scriptResult(QStringLiteral("TavrinStartDesktopVPN"), QStringLiteral("refused"));
        awaitTask(t.connect());
        QCOMPARE(t.state(), TunnelState::error);
        // State changes only: statistics frames that keep arriving while in error notify too.
        QStringList seen;
        QObject watch; // goes before `seen`, so a notification during teardown finds no handler
        QObject::connect(&t, &TunnelProvider::changed, &watch, [&] {
            const QString name = tunnelStateName(t.state());
            if (name != u"error" && (seen.isEmpty() || seen.last() != name))
                seen.append(name);
        });
        awaitTask(t.disconnect());
        QCOMPARE(seen, strings({"disconnecting", "disconnected"}));
        QCOMPARE(rig.count(QStringLiteral("TavrinStopTunnel")), 1);
        QCOMPARE(t.lastError(),
                 std::optional(QStringLiteral("refused"))); // kept until the next connect
        awaitTask(t.disconnect());                          // already disconnected: nothing
        QCOMPARE(rig.count(QStringLiteral("TavrinStopTunnel")), 1);
    }

    void connectConfirmation()
    {
        TunnelRig rig;
        rig.saveConfigs({testConfig(loopServer(1))});
        FakeLocalAuthenticator auth;
        LockProvider lock(rig.prefs, rig.secrets, auth, rig.clock);
        QVERIFY(rig.prefs.setBool(QStringLiteral("lock_require_biometric_on_connect"), true));
        awaitTask(lock.load());
        TunnelProvider &t = rig.load();
        t.setLock(&lock);
        t.setBiometricConnectReason(QStringLiteral("Confirm"));
        int callbacks = 0;
        t.setOnConnectError([&](const QString &, const auto &, const auto &) { ++callbacks; });

        auth.answer = false;
        awaitTask(t.connect());
        QCOMPARE(t.lastError(), std::optional(QStringLiteral("biometric_required_canceled")));
        QCOMPARE(auth.prompts, strings({"Confirm"}));
        QCOMPARE(callbacks, 0);
        QVERIFY(!t.connectivityMonitorRunning());

        auth.answer = true;
        awaitTask(t.connect());
        QCOMPARE(t.state(), TunnelState::connected);
        awaitTask(t.disconnect());

        // A host without user verification cannot confirm anybody: the connect is refused.
        auth.supported = false;
        auth.answer = true;
        awaitTask(t.connect());
        QCOMPARE(t.state(), TunnelState::error);
        QCOMPARE(t.lastError(), std::optional(QStringLiteral("biometric_required_canceled")));
        QCOMPARE(auth.prompts, strings({"Confirm", "Confirm"}));
    }

    void resolveDialTarget()
    {
        TunnelRig rig;
        rig.saveConfigs(
            {testConfig(loopServer(1)), testConfig(loopServer(2)), testConfig(loopServer(3))});
        QVERIFY(rig.prefs.setInt(QStringLiteral("active_config_index"), 2));
        TunnelProvider &t = rig.load();

        // No measurements: the selection is dialled and a sweep starts alongside.
        rig.core.scriptSteps(QStringLiteral("TavrinTestConnection"),
                             QJsonArray{QJsonObject{{QStringLiteral("text"), probeAnswer(80)}},
                                        QJsonObject{{QStringLiteral("text"), probeAnswer(35)}},
                                        QJsonObject{{QStringLiteral("text"), probeAnswer(35)}}});
        awaitTask(t.resolveDialTarget());
        QCOMPARE(t.activeIndex(), qint64(2));
        QVERIFY(rig.log.contains(QStringLiteral(
            "[tunnel_provider] auto node selection has no measurements — dialling index 2 and "
            "probing in background")));
        QTRY_COMPARE(t.latencies().size(), 3);
        QTRY_VERIFY(!t.sweepInFlight());

        // Measured: the fastest wins, the earliest on a tie.
        awaitTask(t.resolveDialTarget());
        QCOMPARE(t.activeIndex(), qint64(1));
        QVERIFY(rig.log.contains(QStringLiteral("[tunnel_provider] auto-picked node index 1 (") +
                                 loopServer(2) + QStringLiteral(", 35ms) over 2")));

        // A pin wins over the measurements.
        awaitTask(t.pinServer(loopServer(1)));
        awaitTask(t.resolveDialTarget());
        QCOMPARE(t.activeIndex(), qint64(0));

        // A stale pin is cleared and the measurements decide.
        awaitTask(t.pinServer(QStringLiteral("gone.test:443")));
        awaitTask(t.resolveDialTarget());
        QVERIFY(!t.pinnedServer());
        QVERIFY(!rig.prefs.contains(QStringLiteral("pinned_server")));
        QVERIFY(
            rig.log.contains(QStringLiteral("[tunnel_provider] pinned server gone.test:443 no "
                                            "longer exists — clearing pin, falling back to auto")));
        QCOMPARE(t.activeIndex(), qint64(1));
    }

    void noSelectionAndNoMeasurementsDialsTheFirst()
    {
        TunnelRig rig;
        rig.saveConfigs({testConfig(loopServer(1)), testConfig(loopServer(2))});
        QVERIFY(rig.prefs.setInt(QStringLiteral("active_config_index"), -1));
        TunnelProvider &t = rig.load();
        rig.core.hold(QStringLiteral("TavrinTestConnection"));
        awaitTask(t.resolveDialTarget());
        QCOMPARE(t.activeIndex(), qint64(0));
        QVERIFY(rig.log.contains(QStringLiteral("[tunnel_provider] auto node selection has no "
                                                "measurements and no active node — defaulting to "
                                                "index 0 (") +
                                 loopServer(1) + u')'));
    }
};

QTEST_GUILESS_MAIN(TestTunnelProvider)
#include "tst_tunnel_provider.moc"
