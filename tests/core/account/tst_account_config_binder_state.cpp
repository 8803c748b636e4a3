/*
 * Runs the binder that carries the account's configuration over to the tunnel holder, with both
 * holders real and the network and core simulated. Static decisions are checked on their own
 * first: when to apply, how the tag is formed, and when strategies go to a live tunnel. The other
 * tests sign in, start a binder through BinderRig and watch three effects: the tunnel's managed
 * configurations, the fetches in the simulator's journal and the state of the event stream.
 * Timings are part of the setup and have to be set before the binder starts; the periodic refresh
 * runs on real time, the retry without a configuration on the manual clock.
 */
#include "account/account_config_binder_state.h"
#include "account/tunnel_configs_from_server_config.h"
#include "sim_fault.h"

#include "account_rig.h"
#include "core/tunnel/tunnel_rig.h"

#include <QSignalSpy>

namespace {
using Json = nlohmann::ordered_json;

// Builds configurations that differ only in server and strategies, so a comparison of old and new
// turns on those two. Port 0 leaves the choice of the listening port to the system.
TunnelConfig served(const QString &server, std::vector<Json> strategies = {})
{
    TunnelConfig::Fields f;
    f.server = server;
    f.listen = QStringLiteral("127.0.0.1:0");
    f.strategies = std::move(strategies);
    return TunnelConfig(std::move(f));
}

// The account and tunnel holders over the simulator and the stand-in core, and a binder.
struct BinderRig
{
    BinderRig()
    {
        // A real timer, short enough to see several refreshes in one test. Tests that count
        // fetches exactly raise it to 1 h before start(), so that no periodic fetch slips in.
        binderTimings.refreshInterval = 80ms;
        binderTimings.missingConfigRetryFirst = 1s; // on the manual clock
        binderTimings.missingConfigRetryMax = 4s;
    }
    ~BinderRig()
    {
        // Stops the timer and stream while both holders still exist. The check covers a test that
        // fails before start(); tests that dispose the binder themselves make this a second
        // dispose(), which has to be harmless.
        if (binder)
            binder->dispose();
        binder.reset();
    }
    // `tunnel` refers into this object's own tunnelRig, so a copy would go on using the holder of
    // the original.
    Q_DISABLE_COPY_MOVE(BinderRig)

    AccountConfigBinderState &start()
    {
        // Needs a signed-in or loaded account, because account.account is dereferenced here, and
        // is meant to be called once per rig. initState() comes before didChangeDependencies(),
        // and the first frame's work follows later from the event loop, so callers wait for its
        // effects.
        binder = std::make_unique<AccountConfigBinderState>(*account.account, tunnel,
                                                            &tunnelRig.lifecycle, tunnelRig.latency,
                                                            binderTimings, account.clock);
        binder->initState();
        binder->didChangeDependencies();
        return *binder;
    }

    int configFetches() const
    {
        // Counts whole entries, so "GET /v1/me/config/stream" is not included. Clearing the
        // simulator's journal also sets this back to 0.
        return int(account.requests().count(QStringLiteral("GET /v1/me/config")));
    }

    // The order of the members is a rule: `tunnel` is taken from tunnelRig and so comes after it,
    // and the binder, which refers to both holders, is last so that it is destroyed first.
    TunnelRig tunnelRig;
    TunnelProvider &tunnel = tunnelRig.load();
    AccountRig account;
    AccountConfigBinderTimings binderTimings;
    std::unique_ptr<AccountConfigBinderState> binder;
};
} // namespace

// Covers the binder from its pure decisions to its behaviour over time. No state is shared between
// the slots.
class TestAccountConfigBinderState final : public QObject
{
    Q_OBJECT

private slots:
    // A failure here keeps Qt Test from running the other functions, which all would fail for the
    // same reason.
    void initTestCase() { QVERIFY2(StubCore().isLoaded(), qPrintable(StubCore().loadError())); }

    void applyDecisions_data()
    {
        // The rows spell out one rule: apply when the tag is new, when a served server is not
        // held, or when nothing is served but a managed one is still there. Otherwise a repeated
        // notification would apply the same document again and again.
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("lastTag");
        QTest::addColumn<QStringList>("served");
        QTest::addColumn<QStringList>("previous");
        QTest::addColumn<QStringList>("managed");
        QTest::addColumn<bool>("apply");
        QTest::newRow("first time")
            << "t"
            << "" << strings({"a"}) << strings({"a"}) << strings({"a"}) << true;
        // Neither the order of the servers nor the user's additional "own" is a difference; only
        // whether each served one is held counts.
        QTest::newRow("same tag, same servers")
            << "t"
            << "t" << strings({"a", "b"}) << strings({"b", "a", "own"}) << strings({"a"}) << false;
        QTest::newRow("new tag") << "t2"
                                 << "t" << strings({"a"}) << strings({"a"}) << strings({"a"})
                                 << true;
        QTest::newRow("a served server is missing")
            << "t"
            << "t" << strings({"a", "c"}) << strings({"a"}) << strings({"a"}) << true;
        // Without this case, servers taken away by the account would stay in the list after their
        // tag had been seen.
        QTest::newRow("nothing served, managed remain")
            << "t"
            << "t" << QStringList() << strings({"a", "own"}) << strings({"a"}) << true;
        // "own" is not managed, so an empty answer gives no reason to touch it.
        QTest::newRow("nothing served, nothing managed")
            << "t"
            << "t" << QStringList() << strings({"own"}) << QStringList() << false;
    }

    void applyDecisions()
    {
        QFETCH(QString, tag);
        QFETCH(QString, lastTag);
        QFETCH(QStringList, served);
        QFETCH(QStringList, previous);
        QFETCH(QStringList, managed);
        QFETCH(bool, apply);
        // The table's empty string stands for "nothing applied yet", which the function takes as
        // an empty optional.
        const std::optional<QString> last =
            lastTag.isEmpty() ? std::nullopt : std::optional<QString>(lastTag);
        // Both questions are passed as callables, so the decision works without a tunnel holder;
        // here they are answered from the table's lists.
        const auto held = [&](const QString &s) {
            return previous.contains(s);
        };
        const auto anyManaged = [&] {
            return std::any_of(previous.cbegin(), previous.cend(),
                               [&](const QString &s) { return managed.contains(s); });
        };
        QCOMPARE(AccountConfigBinderState::_shouldApply(tag, last, served, held, anyManaged),
                 apply);
    }

    void aNewSelectionChangesTheTagButNotTheConfigurationsOwn()
    {
        // One document is tagged under two selections. The tags must differ, or choosing another
        // location would look like a configuration already applied.
        const Json config = Json{{"issued_at", "x"}, {"nodes", {{{"host", "h"}}}}};
        QVERIFY(AccountConfigBinderState::_etagFor(config, QStringLiteral(R"({"server":"S"})")) !=
                AccountConfigBinderState::_etagFor(config, QStringLiteral("{}")));
    }

    void firstFrameAppliesTheHeldConfiguration()
    {
        // Follows one binder from its first frame to its end: it applies what is held, ignores
        // empty notifications, repairs a loss and shuts down.
        BinderRig rig;
        AccountProvider &account = rig.account.signedIn();
        QVERIFY(account.serverConfig());
        // Computed from the held document and the current selection, so the test compares with
        // what the account really offers and not with a fixed list.
        const auto expected =
            tunnelConfigsFromServerConfig(*account.serverConfig(), account.locationSelection());
        QVERIFY(!expected.isEmpty());
        // Only the first frame's refresh: a periodic one would race the fetch count on a slow
        // build.
        rig.binderTimings.refreshInterval = 1h;

        AccountConfigBinderState &binder = rig.start();
        // The tag alone is not enough to wait for: an apply may still be running, so applying()
        // must be false before the list is read.
        QTRY_VERIFY(binder.lastAppliedTag().has_value());
        QTRY_VERIFY(!binder.applying());
        QCOMPARE(rig.tunnel.configs().size(), expected.size());
        for (const TunnelConfig &config : expected)
            QVERIFY(rig.tunnel.isManaged(config.server()));
        QTRY_VERIFY(account.configStreamOpen());
        QTRY_COMPARE(rig.configFetches(), 1); // the first frame's refresh

        // Notifications with nothing new apply nothing.
        const QString tag = *binder.lastAppliedTag();
        emit rig.tunnel.changed();
        // Same tag and all servers held, which is the "same tag, same servers" row of the table
        // above.
        QCOMPARE(*binder.lastAppliedTag(), tag);

        // The same document again, but the tunnel holder lost what it managed: applied again.
        awaitTask(rig.tunnel.resetAccountState());
        QTRY_COMPARE(rig.tunnel.configs().size(), expected.size());
        QTRY_VERIFY(!binder.applying());
        for (const TunnelConfig &config : expected)
            QVERIFY(rig.tunnel.isManaged(config.server()));

        binder.dispose();
        // Checked without waiting, so dispose() has to close the stream and stop the timer before
        // it returns.
        QVERIFY(!account.configStreamOpen());
        QVERIFY(!binder.refreshTimerActive());
    }

    void aConfigurationOneStoreCannotKeepIsAppliedOnce_data()
    {
        // One boolean is enough, as exactly one of the two stores fails in each row.
        QTest::addColumn<bool>("preferencesFull");
        QTest::newRow("preferences cannot be written") << true;
        QTest::newRow("keyring cannot be written") << false;
    }

    void aConfigurationOneStoreCannotKeepIsAppliedOnce()
    {
        // An apply writes to two stores: the configurations to the keyring and the list of managed
        // servers to the preferences. One of them fails here, and the apply must still count as
        // done.
        QFETCH(bool, preferencesFull);
        BinderRig rig;
        AccountProvider &account = rig.account.signedIn();
        const auto expected =
            tunnelConfigsFromServerConfig(*account.serverConfig(), account.locationSelection());
        QVERIFY(!expected.isEmpty());
        if (preferencesFull)
            rig.tunnelRig.prefs.failAll = true;
        else
            rig.tunnelRig.secrets.unwritable = true;

        AccountConfigBinderState &binder = rig.start();
        // The tag is recorded although a write failed. If it were not, each later notification
        // would start the same failing apply again.
        QTRY_VERIFY(binder.lastAppliedTag().has_value());
        QTRY_VERIFY(!binder.applying());
        QCOMPARE(rig.tunnel.configs().size(), expected.size());
        // The store that works holds its part.
        if (preferencesFull) {
            const Json saved = Json::parse(
                rig.tunnelRig.secrets.valueOf(QStringLiteral("saved_configs")).toStdString());
            QCOMPARE(qsizetype(saved.size()), expected.size());
        } else {
            QCOMPARE(rig.tunnelRig.prefs.stringList(QStringLiteral("managed_config_keys"))
                         .value_or(QStringList())
                         .size(),
                     expected.size());
        }

        // Notifications keep coming (statistics, probes): nothing is stored again, nothing
        // more is logged.
        const QString write = QStringLiteral("write saved_configs");
        // Taken once the apply has finished, so any increase comes from the notifications below.
        const auto writes = rig.tunnelRig.secrets.calls.count(write);
        for (int i = 0; i < 30; ++i)
            emit rig.tunnel.changed();
        // Gives work that the signals may have queued time to run; without the wait a repeated
        // write could be missed.
        QTest::qWait(50);
        QCOMPARE(rig.tunnelRig.secrets.calls.count(write), writes);
        QCOMPARE(
            rig.tunnelRig.log.matching(QStringLiteral("[tunnel_provider] could not store")).size(),
            1);
    }

    void aNewSelectionIsAppliedWithItsTokenFields()
    {
        // Changes only the location, not the document's issue time or hosts, so the new apply
        // depends on the selection being part of the tag.
        BinderRig rig;
        AccountProvider &account = rig.account.signedIn();
        AccountConfigBinderState &binder = rig.start();
        QTRY_VERIFY(binder.lastAppliedTag().has_value());
        QTRY_VERIFY(!binder.applying());
        const QString firstTag = *binder.lastAppliedTag();

        // The simulator answers the new selection with the same issue time and hosts.
        const auto chosen = LocationSelection::fromJson(Json{{"server", "picked-server"}});
        awaitTask(account.setLocationSelection(chosen));
        QTRY_VERIFY(binder.lastAppliedTag() != firstTag);
        QTRY_VERIFY(!binder.applying());
        // The choice has to reach each configuration as its token's server, not just change the
        // tag.
        for (const TunnelConfig &config : rig.tunnel.configs())
            QCOMPARE(config.tokenServerId(), QStringLiteral("picked-server"));
    }

    void periodicRefreshAndResume()
    {
        BinderRig rig;
        rig.account.signedIn();
        rig.start();
        // With 80 ms between refreshes, three fetches fall at about 0, 80 and 160 ms.
        QTRY_VERIFY(rig.configFetches() >= 3); // first frame, then every 80 ms
        rig.binder->dispose();
        // Lets an answer still under way arrive before the count is taken, so it is not blamed on
        // the disposed binder.
        rig.account.drain();
        const int afterDispose = rig.configFetches();
        // Two and a half refresh intervals: a timer still running would have fired at least twice.
        QTest::qWait(200);
        QCOMPARE(rig.configFetches(), afterDispose);
    }

    // The binder's own asks do not overlap: a resume while the first frame's ask is answered
    // sends nothing more.
    void oneAskOfTheBinderAtATime()
    {
        BinderRig rig;
        rig.account.signedIn();
        rig.binderTimings.refreshInterval = 1h;
        SimFault slow;
        slow.kind = SimFault::Kind::SlowHead;
        slow.path = QStringLiteral("/v1/me/config");
        // Keeps the first ask open long enough for the resume below to fall into it.
        slow.delayMs = 150;
        rig.account.sim.addFault(slow);
        rig.start();
        QTRY_COMPARE(rig.configFetches(), 1);
        QVERIFY(rig.binder->refreshInFlight());
        rig.tunnelRig.lifecycle.report(AppLifecycleState::resumed);
        // Takes the delay away for later requests, so the final ask is answered at once.
        rig.account.sim.clearFaults();
        QTRY_VERIFY(!rig.binder->refreshInFlight());
        rig.account.drain();
        // The resume was dropped, not queued: nothing follows when the first answer has arrived.
        QCOMPARE(rig.configFetches(), 1);
        rig.tunnelRig.lifecycle.report(AppLifecycleState::resumed); // answered: asks again
        rig.account.drain();
        QCOMPARE(rig.configFetches(), 2);
    }

    void lifecycleStartsAndStopsTheStream()
    {
        // Pausing must close the stream at once; resuming must open it and refresh the
        // configuration, the account record and the subscription.
        BinderRig rig;
        AccountProvider &account = rig.account.signedIn();
        rig.binderTimings.refreshInterval = 1h;
        rig.start();
        QTRY_VERIFY(account.configStreamOpen());
        // The start's own fetch ends first: a resume during it joins it instead of asking again.
        QTRY_VERIFY(!rig.binder->refreshInFlight());
        rig.account.drain();
        rig.tunnelRig.lifecycle.report(AppLifecycleState::paused);
        QVERIFY(!account.configStreamOpen());
        // Emptied while paused, so the three requests looked for below can only come from the
        // resume.
        rig.account.sim.clearJournal();
        rig.tunnelRig.lifecycle.report(AppLifecycleState::resumed);
        QTRY_VERIFY(account.configStreamOpen());
        for (const char *request :
             {"GET /v1/me/config", "GET /v1/me", "GET /v1/me/billing/subscription"})
            QTRY_VERIFY2(rig.account.requests().contains(QString::fromLatin1(request)), request);
    }

    void withoutAConfigurationAsksAtAGrowingInterval()
    {
        BinderRig rig;
        AccountProvider &account = rig.account.signedIn();
        rig.binderTimings.refreshInterval = 1h;
        // Fails every config fetch from here on. It is added before the logout, so the second
        // sign-in cannot obtain a configuration either.
        SimFault broken;
        broken.kind = SimFault::Kind::Status;
        broken.status = 503;
        broken.path = QStringLiteral("/v1/me/config");
        rig.account.sim.addFault(broken);
        awaitTask(account.logout()); // no configuration held from here on...
        rig.account.signedIn();      // ...and the sign-in's own fetch fails
        QVERIFY(!account.serverConfig());
        rig.start();
        rig.account.drain();
        const int atStart = rig.configFetches();
        QCOMPARE(atStart, 1); // the first frame asks once, though nothing is held

        // A running tunnel notifies every second: only the first ask in each interval goes out.
        for (int i = 0; i < 10; ++i)
            emit rig.tunnel.changed();
        rig.account.drain();
        QCOMPARE(rig.configFetches(), atStart);
        // Times below count from the first ask. At 1 s the interval of 1 s is over: the first of
        // the ten signals asks and starts the next interval, which swallows the other nine.
        rig.account.clock.advance(1000);
        for (int i = 0; i < 10; ++i)
            emit rig.tunnel.changed();
        rig.account.drain();
        QCOMPARE(rig.configFetches(), atStart + 1);
        rig.account.clock.advance(1000); // the interval has doubled to 2 s
        emit rig.tunnel.changed();
        rig.account.drain();
        QCOMPARE(rig.configFetches(), atStart + 1);
        // At 2 s only 1 s of the doubled interval had passed, so nothing went out. Now, at 3 s,
        // the full 2 s are over and exactly one more ask is due.
        rig.account.clock.advance(1000);
        emit rig.tunnel.changed();
        rig.account.drain();
        QCOMPARE(rig.configFetches(), atStart + 2);
    }

    void strategiesAreHotAppliedOnlyToARunningTunnel()
    {
        // Uses the tunnel holder alone, since the function under test is static and is handed the
        // old and new lists directly.
        TunnelRig rig;
        const QString server = loopServer(1);
        // Saved before load(), so the holder starts with this server and connect() below has
        // something to connect to.
        rig.saveConfigs({testConfig(server)});
        TunnelProvider &tunnel = rig.load();
        // Same node, different kind: the strategies differ in content although their number and
        // node are equal.
        const std::vector<Json> before{{{"node_id", "n1"}, {"kind", "a"}}};
        const std::vector<Json> after{{{"node_id", "n1"}, {"kind", "b"}}};
        const QList<TunnelConfig> previous{served(server, before)};

        // Disconnected: nothing is sent.
        awaitTask(AccountConfigBinderState::_hotApplyStrategies(tunnel, rig.latency, previous,
                                                                {served(server, after)}));
        // The strategies did change here, so only the missing connection can have held the call
        // back.
        QCOMPARE(rig.count(QStringLiteral("TavrinUpdateStrategies")), 0);

        awaitTask(tunnel.connect());
        QCOMPARE(tunnel.state(), TunnelState::connected);
        // Unchanged strategies, or the server no longer served: nothing is sent.
        awaitTask(AccountConfigBinderState::_hotApplyStrategies(tunnel, rig.latency, previous,
                                                                {served(server, before)}));
        awaitTask(AccountConfigBinderState::_hotApplyStrategies(tunnel, rig.latency, previous,
                                                                {served(loopServer(2), after)}));
        // Two reasons for silence are covered by one count: equal strategies for the connected
        // server, and changed strategies that belong to a different server.
        QCOMPARE(rig.count(QStringLiteral("TavrinUpdateStrategies")), 0);

        awaitTask(AccountConfigBinderState::_hotApplyStrategies(tunnel, rig.latency, previous,
                                                                {served(server, after)}));
        // The count is still from the start of the test, so 1 means that this last call alone
        // reached the core.
        QCOMPARE(rig.count(QStringLiteral("TavrinUpdateStrategies")), 1);
        QCOMPARE(rig.log.matching(QStringLiteral("hot-applied 1 strategies for ") + server).size(),
                 1);
        // Ends the connection while the rig still exists, so that the core is not left running
        // when it is torn down.
        awaitTask(tunnel.disconnect());
    }
};

// The binder's timers and the simulator's sockets need an event loop but no display, so a core
// application is enough.
QTEST_GUILESS_MAIN(TestAccountConfigBinderState)
#include "tst_account_config_binder_state.moc"
