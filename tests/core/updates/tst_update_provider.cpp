/*
 * Exercises version comparison, the service that fetches one answer, and the holder that decides
 * when to ask and what to offer. The holder tests mostly run on UpdateRig, where a simulated
 * server answers real requests while a manual clock and a memory store replace time and
 * preferences. A test prepares the answer, fault or stored time first, then calls make(), then
 * attaches an address, because attaching may already start an automatic check. settle() lets that
 * check end before requests are counted or a second check is asked for.
 */
#include "updates/update_provider.h"
#include "util/async.h"

#include "control_plane_sim.h"

#include "core/account/account_rig.h"
#include "support/await_task.h"
#include "support/fake_app_lifecycle.h"
#include "support/manual_clock.h"
#include "support/memory_preference_store.h"
#include "support/stalling_http_server.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;
using json = nlohmann::ordered_json;

namespace {

// Faults are registered under the route template, while requests() looks up the concrete path with
// the platform filled in.
constexpr const char *kRoute = "/v1/public/updates/{platform}";

// The url matters as well as the version: attachingChecksOncePerAddress expects both back in the
// offered info.
json build(const char *version)
{
    return {{"platform", "linux"}, {"version", version}, {"url", "https://dl.example.test/x"}};
}

// The status is passed along for every kind. The "500" row of fetchLatest relies on the default,
// while checkNowReportsFailures gives its own.
SimFault fault(SimFault::Kind kind, int status = 500, int delayMs = 0)
{
    SimFault f;
    f.kind = kind;
    f.path = QString::fromLatin1(kRoute);
    f.status = status;
    f.delayMs = delayMs;
    return f;
}

// An update holder over the simulated control plane, a manual clock and a memory store.
struct UpdateRig
{
    // The result of start() is kept for the test to check, because a QVERIFY in here would only
    // leave the constructor and let the test run on.
    UpdateRig()
    {
        started = sim.start();
        sim.state().updates().insert(QStringLiteral("linux"), build("1.4.0"));
    }

    // Calling it again acts as a restart of the app: the new holder reads the same preferences.
    // References from an earlier call are invalid afterwards.
    UpdateProvider &make(const QString &ownVersion = QStringLiteral("1.3.0"))
    {
        UpdateProviderSeams seams;
        seams.clock = &clock;
        seams.lifecycle = &lifecycle;
        seams.platform = QStringLiteral("linux");
        seams.version = ownVersion;
        // The new holder is built before the assignment destroys the old one, so for a moment both
        // use the same clock, lifecycle and store.
        holder = std::make_unique<UpdateProvider>(prefs, seams);
        return *holder;
    }

    // Counts requests that reached the simulator, including those answered with a fault.
    int requests() const
    {
        return int(sim.journalFor(QStringLiteral("/v1/public/updates/linux")).size());
    }

    // Replaces the build that the constructor stored, and takes effect with the next request.
    void serve(const json &answer)
    {
        sim.state().updates().insert(QStringLiteral("linux"), answer);
    }

    // Lets a check nobody waits for finish.
    void settle()
    {
        // Waits up to 20 rounds of 10 ms, so about 200 ms, and stops early once the check ends.
        // Running out of rounds is no failure here; the comparisons that follow would show it.
        for (int i = 0; i < 20 && holder && holder->checking(); ++i)
            QTest::qWait(10);
        // This wait runs even when no check is active, which gives an unexpected request time to
        // arrive before a test asserts that there was none.
        QTest::qWait(20);
    }

    ControlPlaneSim sim;
    bool started = false;
    ManualClock clock;
    FakeAppLifecycle lifecycle;
    MemoryPreferenceStore prefs;
    // Declared last so that it is destroyed first, while the clock, lifecycle and store it was
    // given still exist.
    std::unique_ptr<UpdateProvider> holder;
};

} // namespace

class TestUpdateProvider final : public QObject
{
    Q_OBJECT

private slots:
    void compareVersions_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        // 1 when a is newer, 0 when both count as equal, -1 when a is older.
        QTest::addColumn<int>("sign");
        QTest::newRow("patch") << "0.3.11"
                               << "0.3.10" << 1;
        QTest::newRow("missing part") << "1.0"
                                      << "1.0.0" << 0;
        QTest::newRow("pre-release") << "1.2.3-beta.1"
                                     << "1.2.3" << 0;
        QTest::newRow("build suffix") << "1.2.3+77"
                                      << "1.2.3" << 0;
        // Only three parts count, so the 9 is dropped and both sides are equal.
        QTest::newRow("fourth part") << "1.2.3.9"
                                     << "1.2.3" << 0;
        // The "v" makes the first part unreadable and it counts as 0, so v2.0.0 equals 0.0.0
        // rather than 2.0.0.
        QTest::newRow("leading v") << "v2.0.0"
                                   << "0.0.0" << 0;
        QTest::newRow("white space") << " 2.1.0 "
                                     << "2.0.9" << 1;
        // Parts compare as numbers: 10 is above 9, although as text "1.10" would sort before
        // "1.9".
        QTest::newRow("minor beats patch") << "1.10.0"
                                           << "1.9.99" << 1;
        QTest::newRow("older major") << "1.9.9"
                                     << "2.0.0" << -1;
        QTest::newRow("unreadable part") << "1.x.5"
                                         << "1.0.5" << 0;
        QTest::newRow("signed part") << "1.+2.0"
                                     << "1.0.0" << 0;
        QTest::newRow("empty") << ""
                               << "0.0.0" << 0;
    }
    void compareVersions()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, sign);
        const int c = UpdateService::compareVersions(a, b);
        // Reduces the result to its sign, so that its size does not matter: 5 gives 1 - 0 = 1 and
        // -3 gives 0 - 1 = -1.
        QCOMPARE((c > 0) - (c < 0), sign);
        QCOMPARE(UpdateService::isNewer(a, b), sign > 0);
        // Swapping the arguments must flip the sign, and equal versions must stay equal both ways.
        const int back = UpdateService::compareVersions(b, a);
        QCOMPARE((back > 0) - (back < 0), -sign);
    }

    // Separates an answer without a build, which returns normally with its status, from one that
    // cannot be read, which throws. The status 0 in the failure rows is never compared.
    void fetchLatest_data()
    {
        QTest::addColumn<QString>("served");  // JSON text, "" for no channel
        QTest::addColumn<int>("faultKind");   // -1 for none
        QTest::addColumn<QString>("outcome"); // "build", "none" or "failure"
        QTest::addColumn<int>("status");
        const int none = -1;
        QTest::newRow("a build") << R"({"platform":"linux","version":"1.4.0","display_name":"T"})"
                                 << none << "build" << 200;
        QTest::newRow("empty version") << R"({"version":""})" << none << "none" << 200;
        QTest::newRow("no version") << R"({"url":"https://x.test"})" << none << "none" << 200;
        QTest::newRow("JSON but no object") << "[1,2]" << none << "none" << 200;
        // A missing version means no build, but a version that is present with the wrong type is a
        // failure.
        QTest::newRow("version of the wrong kind") << R"({"version":5})" << none << "failure" << 0;
        QTest::newRow("platform of the wrong kind")
            << R"({"version":"1.4.0","platform":7})" << none << "failure" << 0;
        QTest::newRow("404") << "" << none << "none" << 404;
        // An HTTP error status does not throw. It comes back as an answer without a build, and the
        // holder has to judge the status.
        QTest::newRow("500") << R"({"version":"1.4.0"})" << int(SimFault::Kind::Status) << "none"
                             << 500;
        QTest::newRow("not JSON") << R"({"version":"1.4.0"})" << int(SimFault::Kind::Malformed)
                                  << "failure" << 0;
        QTest::newRow("connection reset")
            << R"({"version":"1.4.0"})" << int(SimFault::Kind::Reset) << "failure" << 0;
    }
    void fetchLatest()
    {
        QFETCH(QString, served);
        QFETCH(int, faultKind);
        QFETCH(QString, outcome);
        QFETCH(int, status);
        UpdateRig rig;
        QVERIFY(rig.started);
        // The rig starts out with a 1.4.0 build. Without this the 404 row would find a channel.
        rig.sim.state().updates().clear();
        if (!served.isEmpty())
            rig.serve(json::parse(served.toStdString()));
        // -1 must not be cast to a fault kind.
        if (faultKind >= 0)
            rig.sim.addFault(fault(SimFault::Kind(faultKind)));
        UpdateService service(rig.sim.primaryBaseUrl());
        if (outcome == u"failure") {
            QVERIFY_THROWS_EXCEPTION(std::exception,
                                     awaitTask(service.fetchLatest(QStringLiteral("linux"))));
            return;
        }
        const UpdateService::Answer answer =
            awaitTask(service.fetchLatest(QStringLiteral("linux")));
        QCOMPARE(answer.status, status);
        QCOMPARE(answer.latest.has_value(), outcome == u"build");
        // The row that yields a build serves no url, so the url is expected to be null. The
        // parentheses keep the macro from splitting its arguments at the comma inside the braces.
        if (answer.latest)
            QCOMPARE(*answer.latest, (UpdateInfo{QStringLiteral("1.4.0"), QString()}));
        const auto journal = rig.sim.journal();
        // One request even for the 500 row, so the service does not retry by itself.
        QCOMPARE(journal.size(), 1);
        QCOMPARE(journal.first().header("Accept"), QByteArray("application/json"));
        QVERIFY(journal.first().header("User-Agent").startsWith("tavrin-"));
        // The route is public, so no credentials go with the request.
        QVERIFY(journal.first().header("Authorization").isEmpty());
    }

    void attachingChecksOncePerAddress()
    {
        UpdateRig rig;
        UpdateProvider &u = rig.make();
        QSignalSpy changed(&u, &UpdateProvider::changed);
        // A blank address counts as no address. The single request counted further down shows that
        // this call sent none.
        u.attachBaseUrl(QStringLiteral("  "));
        QCOMPARE(u.serviceBaseUrl(), QString());
        u.attachBaseUrl(QStringLiteral(" ") + rig.sim.primaryBaseUrl() + QStringLiteral(" "));
        rig.settle();
        QCOMPARE(u.serviceBaseUrl(), rig.sim.primaryBaseUrl());
        QCOMPARE(rig.requests(), 1);
        QCOMPARE(u.info(), std::optional(UpdateInfo{QStringLiteral("1.4.0"),
                                                    QStringLiteral("https://dl.example.test/x")}));
        QCOMPARE(u.checkState(), UpdateCheckState::idle); // automatic checks leave it alone
        // The one signal comes from the new info, since the check state stays idle.
        QCOMPARE(changed.size(), 1);
        // The stored time comes from the injected clock in milliseconds, so it can be compared
        // exactly.
        QCOMPARE(rig.prefs.integer(UpdateProvider::lastCheckKey),
                 std::optional(rig.clock.now().toMSecsSinceEpoch()));

        u.attachBaseUrl(rig.sim.primaryBaseUrl()); // the same address
        // Seven hours is beyond the six-hour interval, yet passing time alone sends nothing; a
        // check needs a trigger such as a resume.
        rig.clock.advance(7 * 3600 * 1000);
        rig.settle();
        QCOMPARE(rig.requests(), 1);
        // A new address makes a new service; the interval rule still holds.
        u.attachBaseUrl(rig.sim.frontBaseUrls().first() + QStringLiteral("/api-alt"));
        rig.settle();
        QVERIFY(u.serviceBaseUrl().endsWith(u"/api-alt"));
    }

    // An automatic check still waiting for its answer when the holder goes ends quietly.
    void holderGoneDuringACheck()
    {
        UpdateRig rig;
        UpdateProvider &u = rig.make();
        u.attachBaseUrl(rig.sim.primaryBaseUrl());
        // The check is already under way when attachBaseUrl returns, so the reset below hits it in
        // the middle.
        QVERIFY(u.checking());
        // From here on u refers to a destroyed object and must not be used.
        rig.holder.reset();
        QTRY_COMPARE(rig.requests(), 1);
        QTest::qWait(50); // the answer arrives for a holder that is gone
    }

    void attachedToTheAccountHolder()
    {
        // Declared before the rig, so the holder attached to this account is destroyed before the
        // account is.
        AccountRig account;
        AccountProvider &a = account.load();
        UpdateRig rig; // its own simulator answers; the account's address is what counts
        // The rig's own simulator offers 1.4.0, so seeing 9.0.0 proves that the account's server
        // was asked.
        account.sim.state().updates().insert(QStringLiteral("linux"), build("9.0.0"));
        UpdateProvider &u = rig.make();
        u.attachAccount(a);
        QTRY_VERIFY_WITH_TIMEOUT(u.info().has_value(), 3000);
        QCOMPARE(u.info()->version, QStringLiteral("9.0.0"));
        QCOMPARE(u.serviceBaseUrl(), a.serverUrl().value_or(QString()).trimmed());
    }

    // The interval is six hours with the limit included: 359 minutes is too early, 360 is enough.
    void intervalRuleOnResume_data()
    {
        QTest::addColumn<qint64>("agoMinutes");
        QTest::addColumn<bool>("checks");
        QTest::newRow("5 h 59 min") << qint64(359) << false;
        QTest::newRow("6 h 0 min") << qint64(360) << true;
        QTest::newRow("a day") << qint64(1440) << true;
    }
    // For 359 minutes neither attach nor the first resume asks, and six more hours make 11 h 59
    // min, so one request in the end. For 360 the attach asks and records the time, the first
    // resume comes 0 minutes later, and the second exactly six hours later, which makes two.
    void intervalRuleOnResume()
    {
        QFETCH(qint64, agoMinutes);
        QFETCH(bool, checks);
        UpdateRig rig;
        QVERIFY(rig.prefs.setInt(UpdateProvider::lastCheckKey,
                                 rig.clock.now().addSecs(-agoMinutes * 60).toMSecsSinceEpoch()));
        UpdateProvider &u = rig.make();
        u.attachBaseUrl(rig.sim.primaryBaseUrl());
        rig.settle();
        QCOMPARE(rig.requests(), checks ? 1 : 0);
        rig.lifecycle.report(AppLifecycleState::inactive);
        rig.lifecycle.report(AppLifecycleState::resumed);
        rig.settle();
        QCOMPARE(rig.requests(), checks ? 1 : 0); // the check just made restarted the interval
        rig.clock.advance(6 * 3600 * 1000);
        rig.lifecycle.report(AppLifecycleState::resumed);
        rig.settle();
        QCOMPARE(rig.requests(), checks ? 2 : 1);
    }

    void whatIsOffered_data()
    {
        QTest::addColumn<QString>("own");
        QTest::addColumn<QString>("served");
        QTest::addColumn<bool>("offered");
        QTest::newRow("newer") << "1.3.0"
                               << "1.4.0" << true;
        QTest::newRow("the own version") << "1.4.0"
                                         << "1.4.0" << false;
        QTest::newRow("older") << "1.5.0"
                               << "1.4.0" << false;
        // 0.0.0 stands for an unknown own version. 9.9.9 is higher, but nothing is offered when
        // there is nothing reliable to compare with.
        QTest::newRow("own version unknown") << "0.0.0"
                                             << "9.9.9" << false;
    }
    void whatIsOffered()
    {
        QFETCH(QString, own);
        QFETCH(QString, served);
        QFETCH(bool, offered);
        UpdateRig rig;
        // The temporary byte array lives until the end of this statement, by which time build()
        // has copied the text.
        rig.serve(build(served.toLatin1().constData()));
        UpdateProvider &u = rig.make(own);
        u.attachBaseUrl(rig.sim.primaryBaseUrl());
        rig.settle();
        // A check asked for by the user ignores the interval: the clock has not moved since the
        // automatic one, yet a second request goes out.
        awaitTask(u.checkNow());
        QCOMPARE(rig.requests(), 2); // the attach's automatic check and this one
        QCOMPARE(u.info().has_value(), offered);
        QCOMPARE(u.checkState(),
                 offered ? UpdateCheckState::available : UpdateCheckState::upToDate);
        QVERIFY(u.lastCheck().has_value()); // the time is recorded in every case
    }

    // Snoozing stores the version, not a flag, so it outlasts a restart and ends by itself when a
    // different version is served.
    void snoozeHidesOnlyThatVersion()
    {
        UpdateRig rig;
        {
            UpdateProvider &u = rig.make();
            u.snooze(); // nothing offered: nothing happens
            QVERIFY(!rig.prefs.contains(UpdateProvider::snoozedKey));
            u.attachBaseUrl(rig.sim.primaryBaseUrl());
            rig.settle();
            QCOMPARE(u.bannerInfo()->version, QStringLiteral("1.4.0"));
            QSignalSpy changed(&u, &UpdateProvider::changed);
            u.snooze();
            QCOMPARE(changed.size(), 1);
            QVERIFY(!u.bannerInfo());
            // Only the banner is hidden; the update itself stays known.
            QVERIFY(u.info().has_value());
        }
        // Destroys the first holder, which is why its reference and its signal spy were confined
        // to the block above.
        UpdateProvider &restarted = rig.make();
        restarted.attachBaseUrl(rig.sim.primaryBaseUrl()); // within the interval: no request
        awaitTask(restarted.checkNow());
        QCOMPARE(restarted.snoozedVersion(), std::optional(QStringLiteral("1.4.0")));
        QVERIFY(!restarted.bannerInfo());
        // 1.4.1 is not the stored 1.4.0, so the banner comes back without the snooze being
        // cleared.
        rig.serve(build("1.4.1"));
        awaitTask(restarted.checkNow());
        QCOMPARE(restarted.bannerInfo()->version, QStringLiteral("1.4.1"));
    }

    // A check the user asked for says when it could not find out.
    void checkNowReportsFailures_data()
    {
        QTest::addColumn<int>("faultKind"); // -1 none
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("noChannel");
        QTest::newRow("404") << -1 << 0 << true;
        QTest::newRow("500") << int(SimFault::Kind::Status) << 500 << false;
        QTest::newRow("503") << int(SimFault::Kind::Status) << 503 << false;
        QTest::newRow("not JSON") << int(SimFault::Kind::Malformed) << 0 << false;
        QTest::newRow("wrong kinds") << int(SimFault::Kind::WrongTypes) << 0 << false;
        QTest::newRow("connection closed") << int(SimFault::Kind::Close) << 0 << false;
    }
    void checkNowReportsFailures()
    {
        QFETCH(int, faultKind);
        QFETCH(int, status);
        QFETCH(bool, noChannel);
        UpdateRig rig;
        if (noChannel)
            rig.sim.state().updates().clear();
        UpdateProvider &u = rig.make();
        u.attachBaseUrl(rig.sim.primaryBaseUrl());
        rig.settle();
        // Added only after the automatic check has settled, so the fault meets checkNow. In the
        // 404 row the channel is gone from the start and both checks find nothing.
        if (faultKind >= 0)
            rig.sim.addFault(fault(SimFault::Kind(faultKind), status));
        // Records the state at each signal, to show that the check is announced before its error
        // is.
        QList<UpdateCheckState> states;
        connect(&u, &UpdateProvider::changed, this, [&] { states.append(u.checkState()); });
        // Returns normally even for a failed check; the failure shows only in the state.
        awaitTask(u.checkNow());
        QCOMPARE(states.first(), UpdateCheckState::checking);
        QCOMPARE(u.checkState(), UpdateCheckState::error);
    }

    void checkNowWithoutAnAddress()
    {
        UpdateRig rig;
        UpdateProvider &u = rig.make();
        u.attachBaseUrl(QString());
        awaitTask(u.checkNow());
        QCOMPARE(u.checkState(), UpdateCheckState::error);
        // The whole journal is empty, so no other route was asked either.
        QCOMPARE(rig.sim.journal().size(), 0);
    }

    void automaticChecksStaySilent()
    {
        UpdateRig rig;
        // Set before attaching, so that the first automatic check already meets it.
        rig.sim.addFault(fault(SimFault::Kind::Malformed));
        UpdateProvider &u = rig.make();
        QSignalSpy changed(&u, &UpdateProvider::changed);
        u.attachBaseUrl(rig.sim.primaryBaseUrl());
        rig.settle();
        QCOMPARE(rig.requests(), 1);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(u.checkState(), UpdateCheckState::idle);
        QVERIFY(!u.lastCheck()); // a failed check records no time, so the next resume tries
        rig.sim.clearFaults();
        // The clock has not moved. The resume asks again only because the failed check stored no
        // time.
        rig.lifecycle.report(AppLifecycleState::resumed);
        rig.settle();
        QCOMPARE(rig.requests(), 2);
        QVERIFY(u.info().has_value());
    }

    void aStalledAnswerEndsTheCheck()
    {
        // The head arrives, its body never does.
        StallingHttpServer server(StallingHttpServer::Stall::inBody);
        ManualClock clock;
        MemoryPreferenceStore prefs;
        UpdateProviderSeams seams;
        seams.clock = &clock;
        seams.platform = QStringLiteral("linux");
        seams.version = QStringLiteral("1.3.0");
        // Builds the service with a 40 ms limit, so the test sees the check give up without
        // waiting for a default.
        seams.makeService = [](const QString &base) {
            return std::make_unique<UpdateService>(base, nullptr, 40ms);
        };
        // Declared after the clock and the store it uses, so it is destroyed before them.
        UpdateProvider u(prefs, seams);
        u.attachBaseUrl(server.baseUrl());
        QTRY_COMPARE(server.requests(), 1);
        QTRY_VERIFY(!u.checking());
        QTRY_COMPARE_WITH_TIMEOUT(server.open(), 0, 2000); // given up, not left open

        // A check asked for later really asks, and reports the failure.
        awaitTask(u.checkNow(), 2s);
        QCOMPARE(u.checkState(), UpdateCheckState::error);
        QCOMPARE(server.requests(), 2);
    }

    void oneCheckAtATime()
    {
        UpdateRig rig;
        // A last check stored as just made keeps the attach silent, which leaves the slow answer
        // to the first checkNow.
        QVERIFY(
            rig.prefs.setInt(UpdateProvider::lastCheckKey, rig.clock.now().toMSecsSinceEpoch()));
        UpdateProvider &u = rig.make();
        u.attachBaseUrl(rig.sim.primaryBaseUrl()); // within the interval: no request
        rig.sim.addFault(fault(SimFault::Kind::SlowHead, 0, 150));
        bool firstDone = false;
        // The holder and the flag are parameters, not captures. The lambda is a temporary that
        // dies after this statement, while parameters are kept in the coroutine's own frame.
        startDetached(
            [](UpdateProvider &p, bool &done) -> QCoro::Task<void> {
                co_await p.checkNow();
                done = true;
            }(u, firstDone),
            QStringLiteral("first"));
        QTRY_VERIFY(u.checking());
        awaitTask(u.checkNow()); // ends at once, from what is offered so far
        // Nothing is offered yet, so the second call reports upToDate; the first call turns that
        // into available when its answer arrives.
        QCOMPARE(u.checkState(), UpdateCheckState::upToDate);
        QVERIFY(!firstDone);
        // Must be reached before returning, because the detached coroutine still refers to
        // firstDone and to the holder.
        QTRY_VERIFY_WITH_TIMEOUT(firstDone, 3000);
        QCOMPARE(u.checkState(), UpdateCheckState::available);
        QCOMPARE(rig.requests(), 1);
    }
};

QTEST_GUILESS_MAIN(TestUpdateProvider)
#include "tst_update_provider.moc"
