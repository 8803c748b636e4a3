/*
 * Drives the account holder against a simulated control plane and checks how it fetches, verifies,
 * stores and reports a configuration, and how an event stream keeps that configuration current.
 * Tests that need the network build their own AccountRig and sign in first, which gives them a
 * provider that already holds a configuration. Faults then bend the simulator's answers, and its
 * journal of requests shows what was really sent. The document text is kept among the secrets and
 * its entity tag among the preferences; the two have to move together, because a tag without its
 * text earns a 304 for something the client does not have.
 */
#include "account_rig.h"

#include "account/account_keys.h"
#include "config_signing.h"
#include "support/string_list.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

using Json = nlohmann::ordered_json;

namespace {

// A configuration answer without an entity tag, carrying `body` as its text.
SimFault answerWith(const QByteArray &body)
{
    // The count of 1 spends the fault on a single fetch, so a later fetch in the same test gets
    // the simulator's own answer.
    SimFault f = fault(SimFault::Kind::Status, "GET", "/v1/me/config", 1);
    f.status = 200;
    f.body = body;
    return f;
}

// Gives -1 when no configuration is held, which keeps "nothing" apart from a configuration with 0
// servers. A held document must have a "nodes" member, since at() throws without it.
int nodesOf(const std::optional<Json> &config)
{
    return config ? int(config->at("nodes").size()) : -1;
}

// Runs `task` without waiting for it; `done` is set when it has finished.
template<typename T>
void runDetached(QCoro::Task<T> task, std::optional<T> &result)
{
    // The lambda captures nothing on purpose: parameters are kept in the coroutine's frame, while
    // captures would die with the temporary lambda at the end of this statement. `out` stays a
    // reference, so the caller's optional has to outlive the task.
    [](QCoro::Task<T> t, std::optional<T> &out) -> QCoro::Task<void> {
        out = co_await std::move(t);
    }(std::move(task), result);
}

} // namespace

// Each slot sets up what it needs, so the tests can run alone or in any order. A provider
// reference from signedIn() ends with rig.account.reset(); after that only the one returned by
// load() may be used.
class TestAccountConfig final : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs no test function when initTestCase fails, so a stub core that cannot be loaded
    // is reported once here with its error instead of as a failure in every test.
    void initTestCase() { QVERIFY2(StubCore().isLoaded(), qPrintable(StubCore().loadError())); }

    void reportOfAConfiguration_data()
    {
        // The table fixes the order of the decision: no document is a failure, at least one server
        // is an update, no servers but a named plan is "empty", and neither servers nor a plan is
        // "noPlan". The last row leaves out "nodes" altogether, so a missing list has to count as
        // 0 and an empty plan name as no plan.
        QTest::addColumn<QString>("config"); // "-" for none
        QTest::addColumn<int>("outcome");
        QTest::addColumn<int>("nodes");
        QTest::addColumn<QString>("detail");
        QTest::newRow("none") << QStringLiteral("-") << int(RefreshOutcome::failed) << 0
                              << QStringLiteral("no config");
        QTest::newRow("three servers") << QStringLiteral(R"({"nodes":[{},{},{}],"plan":"pro"})")
                                       << int(RefreshOutcome::updated) << 3 << QString();
        QTest::newRow("plan without servers") << QStringLiteral(R"({"nodes":[],"plan":"free"})")
                                              << int(RefreshOutcome::empty) << 0 << QString();
        QTest::newRow("nothing") << QStringLiteral(R"({"nodes":[]})") << int(RefreshOutcome::noPlan)
                                 << 0 << QString();
        QTest::newRow("empty plan")
            << QStringLiteral(R"({"plan":""})") << int(RefreshOutcome::noPlan) << 0 << QString();
    }
    void reportOfAConfiguration()
    {
        QFETCH(QString, config);
        QFETCH(int, outcome);
        QFETCH(int, nodes);
        QFETCH(QString, detail);
        // Stays empty for "-", which is how the table passes "no document" through a plain string
        // column.
        std::optional<Json> held;
        if (config != u"-")
            held = Json::parse(config.toStdString());
        const RefreshReport report = AccountProvider::_reportFor(held);
        QCOMPARE(int(report.outcome), outcome);
        QCOMPARE(report.nodes, nodes);
        // An absent detail is compared as an empty string, so the rows with QString() accept a
        // report that carries no detail.
        QCOMPARE(report.detail.value_or(QString()), detail);
    }

    void notModifiedWithNothingHeld()
    {
        // Builds the one state in which tag and text have come apart: the provider is dropped,
        // only the cached text is removed, and a new provider loads the tag that is still stored.
        AccountRig rig;
        rig.signedIn();
        rig.account.reset();
        QVERIFY(awaitTask(rig.secrets.remove(AccountKeys::configCache())) == std::nullopt);
        AccountProvider &account = rig.load();
        QVERIFY(account.configEtag());
        QVERIFY(!account.serverConfig());
        const RefreshReport report = awaitTask(account.refreshConfig());
        // The server's 304 means "keep what you have", but nothing is held, so the report must be
        // a failure and not an update with 0 nodes.
        QCOMPARE(report.outcome, RefreshOutcome::failed);
        QCOMPARE(report.detail, QStringLiteral("no config"));
        QCOMPARE(rig.sim.journalFor(QStringLiteral("/v1/me/config")).last().status, 304);
    }

    void rejectedSignatureKeepsThePreviousConfiguration()
    {
        // Changes one value in a validly signed document and leaves its old signature in place,
        // then checks that neither the copy in memory nor the stored text and tag were touched.
        AccountRig rig;
        AccountProvider &account = rig.signedIn();
        // Taken by value, because a reference into the provider would follow a wrong replacement
        // and the later comparison would pass anyway.
        const Json before = *account.serverConfig();
        const QString cache = rig.secrets.valueOf(AccountKeys::configCache());
        const QString tag = *account.configEtag();
        QString tampered = cache;
        tampered.replace(QStringLiteral("\"plan\":\""), QStringLiteral("\"plan\":\"x"));
        // Guards the test itself: if the cached text were spaced differently, the replacement
        // would match nothing and the untouched document would be accepted.
        QVERIFY(tampered != cache);
        rig.sim.addFault(answerWith(tampered.toUtf8()));
        // Created after sign-in, so the signals of signing in are not counted. A rejected document
        // changes nothing, and the expected count is 0.
        QSignalSpy changes(&account, &AccountProvider::changed);

        const RefreshReport report = awaitTask(account.refreshConfig());
        QCOMPARE(report.outcome, RefreshOutcome::failed);
        QCOMPARE(report.detail, QStringLiteral("rejected: bad signature"));
        QVERIFY(*account.serverConfig() == before);
        QCOMPARE(account.configEtag(), tag);
        QCOMPARE(rig.secrets.valueOf(AccountKeys::configCache()), cache);
        QCOMPARE(rig.prefs.string(AccountKeys::configEtag()), tag);
        QVERIFY(rig.log.contains(QStringLiteral("config from server rejected: bad signature")));
        QCOMPARE(changes.size(), 0);
    }

    void aRefreshJoinsTheOneInFlightAndAnEventQueuesAnother()
    {
        AccountRig rig;
        AccountProvider &account = rig.signedIn();
        const int all = nodesOf(account.serverConfig());
        // Two servers are removed below, so at least 3 are needed to leave one in the final
        // document.
        QVERIFY(all >= 3);
        account.startConfigStream();
        QTRY_COMPARE(rig.sim.openStreamCount(rig.accountId), 1);
        // Covers the first two fetches of this test. The 300 ms leave time to join the first fetch
        // and to push an event during the second; the third, queued fetch is not delayed.
        SimFault late = fault(SimFault::Kind::LateAnswer, "GET", "/v1/me/config", 2);
        late.delayMs = 300;
        rig.sim.addFault(late);
        // From here the journal counts only this test's fetches: 1 for the joined pair, 2 for the
        // next one, 3 for the one the event queues.
        rig.sim.clearJournal();

        rig.sim.state().nodes().removeLast();
        rig.sim.changeConfig(rig.accountId);
        std::optional<RefreshReport> first;
        runDetached(account.refreshConfig(), first);
        // Waits until the first fetch has really reached the simulator, otherwise the second call
        // might not find one under way.
        QTRY_COMPARE(rig.sim.journalFor(QStringLiteral("/v1/me/config")).size(), 1);
        // Whoever asks meanwhile gets the answer of the fetch under way.
        const RefreshReport joined = awaitTask(account.refreshConfig());
        QVERIFY(first.has_value());
        QCOMPARE(joined.nodes, all - 1);
        QCOMPARE(first->nodes, all - 1);
        QCOMPARE(rig.sim.journalFor(QStringLiteral("/v1/me/config")).size(), 1);

        // A change announced while a fetch runs is fetched after it, and the newer answer wins.
        runDetached(account.refreshConfig(), first);
        // The second fetch is on its way before the state changes again, so its answer cannot be
        // relied on for the newest list; the event has to cause a third fetch.
        QTRY_COMPARE(rig.sim.journalFor(QStringLiteral("/v1/me/config")).size(), 2);
        rig.sim.state().nodes().removeLast();
        rig.sim.changeConfig(rig.accountId);
        rig.sim.pushEvent(rig.accountId, QStringLiteral("config_changed"));
        QTRY_COMPARE(rig.sim.journalFor(QStringLiteral("/v1/me/config")).size(), 3);
        // With 5 servers at sign-in, for example, the joined answer had 4 and this one must end at
        // 3. Text and tag in the stores are then checked against the same, newest answer.
        QTRY_COMPARE(nodesOf(account.serverConfig()), all - 2);
        const auto cached =
            Json::parse(rig.secrets.valueOf(AccountKeys::configCache()).toStdString());
        QCOMPARE(int(cached.at("nodes").size()), all - 2);
        QCOMPARE(rig.prefs.string(AccountKeys::configEtag()), account.configEtag());
        account.stopConfigStream();
    }

    void answerWithoutTagForgetsTheStoredTag()
    {
        AccountRig rig;
        AccountProvider &account = rig.signedIn();
        // Confirms that a tag is stored at the start; without one, its absence at the end would
        // prove nothing.
        QVERIFY(rig.prefs.contains(AccountKeys::configEtag()));
        rig.sim.state().nodes().removeLast();
        rig.sim.changeConfig(rig.accountId);
        // Signed by the simulator from its current state, so the document passes verification and
        // differs from an ordinary answer only in the missing entity tag.
        const std::string text = rig.sim.state().signedConfig(
            *rig.sim.state().account(rig.accountId), SimState::Selection{});
        rig.sim.addFault(answerWith(QByteArray::fromStdString(text)));

        QCOMPARE(awaitTask(account.refreshConfig()).outcome, RefreshOutcome::updated);
        // The tag has to go from memory and from the preferences. Left in either place, it would
        // describe an older document than the one now cached.
        QVERIFY(!account.configEtag());
        QVERIFY(!rig.prefs.contains(AccountKeys::configEtag()));
        QCOMPARE(rig.secrets.valueOf(AccountKeys::configCache()), QString::fromStdString(text));

        // The next fetch is unconditional, so no older document's tag can make it "unchanged".
        awaitTask(account.refreshConfig());
        QVERIFY(rig.sim.journalFor(QStringLiteral("/v1/me/config"))
                    .last()
                    .header("If-None-Match")
                    .isEmpty());
    }

    void bodyIsVerifiedAndCachedAsReceived()
    {
        // Sends a body whose exact text differs from what a parse and dump would produce, and
        // checks that this text, not a rewritten one, is verified, cached and verified again after
        // a restart.
        AccountRig rig;
        AccountProvider &account = rig.signedIn();
        Json doc = Json::parse(rig.secrets.valueOf(AccountKeys::configCache()).toStdString());
        // The signature covers the document without its own member, so the old one is taken out
        // before the text is changed and signed anew.
        doc.erase("signature");
        // Spacing and member order of its own, and integers no double holds exactly.
        std::string spaced = doc.dump(2);
        // Position 1 is just behind the opening brace, so the new members come first.
        // 9007199254740993 is 2^53 + 1, which a double would round to 9007199254740992; the
        // 30-digit number does not even fit 64 bits, so its digits survive only in the raw text.
        spaced.insert(1, "\n  \"ticket_serial\": 123456789012345678901234567890,\n  \"counter\": "
                         "9007199254740993,");
        const std::string signedText =
            ConfigSigning::signConfig(spaced, TAVRIN_SIM_CONFIG_SIGNING_KEY);
        const std::string signature = Json::parse(signedText).at("signature").get<std::string>();
        // Only the signature value is taken from the signed text. It is put into the hand-spaced
        // text as first member, with a space before the colon, so the body keeps its own layout.
        std::string raw = spaced;
        raw.insert(1, "\n  \"signature\" : \"" + signature + "\",");
        rig.sim.addFault(answerWith(QByteArray::fromStdString(raw)));

        const RefreshReport report = awaitTask(account.refreshConfig());
        QCOMPARE(report.outcome, RefreshOutcome::updated);
        QCOMPARE(rig.secrets.valueOf(AccountKeys::configCache()), QString::fromStdString(raw));
        // The ordered JSON type keeps members as they came. A sorting one would put "counter"
        // ahead of "signature".
        QCOMPARE(account.serverConfig()->begin().key(), std::string("signature"));
        QCOMPARE(account.serverConfig()->at("counter").get<std::uint64_t>(), 9007199254740993ULL);

        // The same text is accepted again from the cache at the next start.
        rig.account.reset();
        AccountProvider &again = rig.load();
        QVERIFY(again.serverConfig());
        QVERIFY(again.serverConfig()->contains("ticket_serial"));
    }

    void missingPolicyMembersPushAnEmptyOverlay()
    {
        // Signs a document that lacks both policy members, to show that leaving them out still
        // pushes a policy to the core and does not leave an earlier one in force.
        AccountRig rig;
        AccountProvider &account = rig.signedIn();
        Json doc = Json::parse(rig.secrets.valueOf(AccountKeys::configCache()).toStdString());
        doc.erase("signature");
        doc.erase("policy_overlay");
        doc.erase("policy_disabled");
        const std::string text =
            ConfigSigning::signConfig(doc.dump(), TAVRIN_SIM_CONFIG_SIGNING_KEY);
        rig.sim.addFault(answerWith(QByteArray::fromStdString(text)));
        // Cleared after sign-in, so the single push counted below belongs to this refresh.
        rig.core.clearJournal();
        QCOMPARE(awaitTask(account.refreshConfig()).outcome, RefreshOutcome::updated);
        const QJsonArray pushes = rig.core.journal(QStringLiteral("TavrinSetUserPolicyOverlay"));
        QCOMPARE(pushes.size(), 1);
        const QJsonArray args = pushes.first().toObject().value(QStringLiteral("args")).toArray();
        // The core's journal holds arguments as strings, hence "0" for the flag and the text "[]"
        // for the overlay.
        QCOMPARE(args.at(0).toString(), QStringLiteral("0"));
        QCOMPARE(args.at(1).toString(), QStringLiteral("[]"));
    }

    void streamReopensOnASchedule()
    {
        // Refuses each open of the stream and records the interval in force whenever a new request
        // arrives, which yields the whole schedule without measuring real time.
        AccountRig rig;
        AccountProvider &account = rig.signedIn();
        // A refusal that is an answer, so no other front is tried within one open.
        SimFault refused = fault(SimFault::Kind::Status, "GET", "/v1/me/config/stream");
        refused.status = 503;
        // Added without a count, so it keeps refusing until clearFaults().
        rig.sim.addFault(refused);
        QList<int> delays;
        int opens = 0;
        QObject::connect(&rig.sim, &ControlPlaneSim::requestJournaled, &account, [&](int index) {
            if (rig.sim.journal().value(index).path != u"/v1/me/config/stream")
                return;
            // The first open follows no wait, so it is only counted. Eight opens therefore give
            // the seven delays compared below.
            if (opens++ > 0)
                delays.append(account.configStreamReconnectIntervalMs());
        });
        account.startConfigStream();
        // The seven waits add up to 910 ms (10+20+40+80+160+300+300), well inside the limit.
        QTRY_VERIFY_WITH_TIMEOUT(opens >= 8, 5000);
        // 1, 2, 4, 8, 16 and then 30 s, on a scale of one to a hundred.
        QCOMPARE(delays.mid(0, 7), (QList<int>{10, 20, 40, 80, 160, 300, 300}));

        // Any event starts the schedule again.
        rig.sim.clearFaults();
        QTRY_VERIFY_WITH_TIMEOUT(rig.sim.openStreamCount(rig.accountId) == 1, 2000);
        rig.sim.pushEvent(rig.accountId, QStringLiteral("config_changed"));
        // The interval stood at its cap of 300 before the event, so 10 can only come from a reset.
        QTRY_COMPARE(account.configStreamBackoffMs(), 10);
        account.stopConfigStream();
    }

    void droppedStreamReopensAndEventsRefresh()
    {
        // Makes a change while no stream is open and checks that the reopened stream catches up by
        // itself, with one conditional fetch.
        AccountRig rig;
        AccountProvider &account = rig.signedIn();
        const int all = nodesOf(account.serverConfig());
        // Saved before the change, since the catch-up fetch must name the document held at that
        // moment.
        const QByteArray tag = account.configEtag().value_or(QString()).toUtf8();
        account.startConfigStream();
        QTRY_COMPARE(rig.sim.openStreamCount(rig.accountId), 1);
        // The stream drops and its reopens are refused: a change made then is announced to
        // nobody.
        rig.sim.addFault(fault(SimFault::Kind::Status, "GET", "/v1/me/config/stream"));
        rig.sim.dropStreams(rig.accountId);
        // Two journal entries are the first open and at least one refused reopen, so the change
        // below falls into the gap.
        QTRY_VERIFY(rig.sim.journalFor(QStringLiteral("/v1/me/config/stream")).size() >= 2);
        rig.sim.state().nodes().removeLast();
        rig.sim.changeConfig(rig.accountId);
        rig.sim.clearFaults();
        QTRY_COMPARE(rig.sim.openStreamCount(rig.accountId), 1);
        QVERIFY(account.configStreamOpen());
        // The reopened stream asks once, by tag, for what it may have missed.
        QTRY_COMPARE(nodesOf(account.serverConfig()), all - 1);
        const auto fetches = rig.sim.journalFor(QStringLiteral("/v1/me/config"));
        QCOMPARE(fetches.size(), 1);
        QCOMPARE(fetches.first().header("If-None-Match"), tag);

        rig.sim.clearJournal();
        // The event's name is not a known one on purpose: its arrival is enough to start a fetch.
        rig.sim.pushEvent(rig.accountId, QStringLiteral("anything"));
        QTRY_COMPARE(rig.sim.journalFor(QStringLiteral("/v1/me/config")).size(), 1);
        account.stopConfigStream();
        QVERIFY(!account.configStreamOpen());
        // The connection is released, not only forgotten.
        QTRY_COMPARE_WITH_TIMEOUT(rig.sim.openStreamCount(rig.accountId), 0, 2000);
        // The journal was cleared while the stream was open, so an entry here would be a reopen
        // after the stop.
        QCOMPARE(rig.sim.journalFor(QStringLiteral("/v1/me/config/stream")).size(), 0);
    }

    void streamThatRefusesTheTokenRefreshesItAndReopens()
    {
        // Turns any warning with this text into a failure, even if all comparisons pass. It must
        // be set before the rig starts to work.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("must only be called once")));
        AccountRig rig;
        AccountProvider &account = rig.signedIn();
        // Kept as the full header value before the stream starts, because the refresh replaces the
        // session's token.
        const QByteArray before = "Bearer " + account.session()->accessToken.toUtf8();
        rig.sim.addFault(fault(SimFault::Kind::Unauthorized, "GET", "/v1/me/config/stream", 1));
        account.startConfigStream();
        QTRY_COMPARE(rig.sim.openStreamCount(rig.accountId), 1);
        // The order matters: the refused open is followed by the token refresh and only then by
        // the second open, which must carry the new token.
        QCOMPARE(rig.requests().mid(0, 3),
                 (strings({"GET /v1/me/config/stream", "POST /v1/auth/refresh",
                           "GET /v1/me/config/stream"})));
        const auto opens = rig.sim.journalFor(QStringLiteral("/v1/me/config/stream"));
        QCOMPARE(opens[0].header("Authorization"), before);
        QCOMPARE(opens[1].header("Authorization"),
                 "Bearer " + account.session()->accessToken.toUtf8());
        QVERIFY(opens[1].header("Authorization") != before);
        account.stopConfigStream();
    }

    void streamRefusedForGoodSignsOutOnceConfirmed()
    {
        // Refuses the stream whatever token it brings. One such refusal must not end the session;
        // only a later one, after the clock has moved on, may do so.
        AccountRig rig;
        AccountProvider &account = rig.signedIn();
        // The target time is counted from before the first refusal, so it does not depend on how
        // long the wait for the log line took.
        const QDateTime start = rig.clock.now();
        rig.sim.addFault(fault(SimFault::Kind::Unauthorized, "GET", "/v1/me/config/stream"));
        account.startConfigStream();
        QTRY_VERIFY(rig.console.contains(QStringLiteral(
            "[account] auth rejection absorbed, awaiting re-confirmation before logout "
            "(tavrin-ml99)")));
        QVERIFY(account.session());
        // Each attempt is one refresh and one retry, not a blind reopen with the refused token.
        const auto opens = rig.sim.journalFor(QStringLiteral("/v1/me/config/stream"));
        QVERIFY(opens.size() >= 2);
        QVERIFY(opens[0].header("Authorization") != opens[1].header("Authorization"));

        rig.clock.set(start.addSecs(95));
        // The provider finds this out through its own next attempt; the test calls nothing. With
        // the session gone there must be neither an open stream nor a reopen still waiting.
        QTRY_VERIFY(!account.session());
        QVERIFY(!account.configStreamOpen());
        QVERIFY(!account.configStreamReconnectPending());
    }

    void stopCancelsAPendingReopen()
    {
        // Uses a connection reset, not a refusal, to bring the stream into its waiting state, and
        // then stops it there.
        AccountRig rig;
        AccountProvider &account = rig.signedIn();
        rig.sim.addFault(fault(SimFault::Kind::Reset, "GET", "/v1/me/config/stream"));
        account.startConfigStream();
        QTRY_VERIFY(account.configStreamReconnectPending());
        account.stopConfigStream();
        QVERIFY(!account.configStreamReconnectPending());
        // Read after the stop, so that an attempt made before it is not mistaken for a late one.
        const auto attempts = rig.sim.journalFor(QStringLiteral("/v1/me/config/stream")).size();
        // The first reopens are due after 10 and 20 ms, so a timer left running would show up
        // within 60 ms.
        QTest::qWait(60);
        QCOMPARE(rig.sim.journalFor(QStringLiteral("/v1/me/config/stream")).size(), attempts);
    }

    void manualRefreshRefusesToOverlap()
    {
        AccountRig rig;
        AccountProvider &account = rig.signedIn();
        // Slows the account record, the first request of a manual refresh, so the second call
        // surely comes while the first is at work.
        SimFault slow = fault(SimFault::Kind::SlowHead, "GET", "/v1/me", 1);
        slow.delayMs = 100;
        rig.sim.addFault(slow);
        QSignalSpy changes(&account, &AccountProvider::changed);

        std::optional<RefreshReport> first;
        runDetached(account.refreshNow(), first);
        // True at once, because a QCoro task runs up to its first suspension when it is called.
        // The second call below is answered with a failure and does not join, unlike
        // refreshConfig().
        QVERIFY(account.manualRefreshInFlight());
        const RefreshReport second = awaitTask(account.refreshNow());
        QCOMPARE(second.outcome, RefreshOutcome::failed);
        QCOMPARE(second.detail, QStringLiteral("in flight"));
        QTRY_VERIFY(first.has_value());
        QVERIFY(!account.manualRefreshInFlight());
        QCOMPARE(first->outcome, RefreshOutcome::updated);
        QVERIFY(rig.log.contains(QStringLiteral("[account] manual refresh: updated nodes=") +
                                 QString::number(first->nodes)));
        // The manual refresh always fetches without a tag.
        QVERIFY(rig.sim.journalFor(QStringLiteral("/v1/me/config"))
                    .last()
                    .header("If-None-Match")
                    .isEmpty());
        QVERIFY(changes.size() >= 2);
        QCOMPARE(rig.requests().mid(0, 2),
                 (strings({"GET /v1/me", "GET /v1/me/billing/subscription"})));
    }

    // The holder can go while its account record or subscription is being fetched (shutdown):
    // the late answer must not reach it.
    void lateAnswersAfterTheHolderIsGoneTouchNothing_data()
    {
        // One row for each request the holder can be waiting for when it goes.
        QTest::addColumn<QString>("path");
        QTest::newRow("account record") << QStringLiteral("/v1/me");
        QTest::newRow("subscription") << QStringLiteral("/v1/me/billing/subscription");
    }
    void lateAnswersAfterTheHolderIsGoneTouchNothing()
    {
        QFETCH(QString, path);
        AccountRig rig;
        AccountProvider &account = rig.signedIn();
        SimFault slow = fault(SimFault::Kind::SlowHead, "GET", path.toUtf8().constData(), 1);
        slow.delayMs = 100;
        rig.sim.addFault(slow);
        // The task is held apart from the provider, so the coroutine outlives the reset below and
        // is the one to meet the late answer.
        QCoro::Task<void> fetch =
            path == u"/v1/me" ? account.refreshMe() : account.refreshSubscription();
        startDetached(std::move(fetch), QStringLiteral("late answer"));
        rig.account.reset();
        // Proves that the request had gone out, so there was an answer that could come late. An
        // error escaping the task would be logged under the label searched for at the end.
        QTRY_COMPARE(rig.sim.journalFor(path).size(), 1);
        rig.drain();
        QVERIFY(rig.log.matching(QStringLiteral("late answer")).isEmpty());
    }
};

// Gives the tests a QCoreApplication and so an event loop for timers and sockets, without a
// display. The moc file is included because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestAccountConfig)
#include "tst_account_config.moc"
