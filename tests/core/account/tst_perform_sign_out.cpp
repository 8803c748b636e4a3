/*
 * Runs performSignOut() and performAccountDeletion() with a real AccountProvider and
 * TunnelProvider over a simulated server and a stub core. Sign-out always has to end without a
 * session, even if the tunnel does not stop. Deletion asks the server first and starts the same
 * local teardown only after it agreed. The tests read the outcome from the log lines, the requests
 * sent and the keys left in both stores.
 */
#include "account/perform_sign_out.h"
#include "routing/device_policy_scope.h"
#include "sim_fault.h"

#include "account_rig.h"
#include "core/tunnel/tunnel_rig.h"
#include "support/fake_local_authenticator.h"

namespace {
// A signed-in account whose configuration reached a loaded tunnel holder.
struct SignOutRig
{
    // Short limits keep the test with the hung core quick. The 150 ms also appears in the log line
    // that test expects, so both have to change together.
    SignOutRig()
    {
        account.timings.signOut.disconnectLimit = 150ms;
        account.timings.signOut.profileLimit = 150ms;
    }

    // Signs in first and then saves one configuration to the tunnel, which gives the teardown
    // something to remove.
    AccountProvider &signedIn()
    {
        AccountProvider &a = account.signedIn();
        tunnelRig.saveConfigs({testConfig(loopServer(1))});
        return a;
    }

    // Teardown lines start with their label in brackets, so sign-out and deletion can be told
    // apart in one log.
    QStringList teardownLines(const QString &label) const
    {
        return tunnelRig.log.matching(u'[' + label + u"] ");
    }

    TunnelRig tunnelRig;
    // Initialised from tunnelRig, so it must stay declared after it; members are set up in the
    // order of their declaration.
    TunnelProvider &tunnel = tunnelRig.load();
    AccountRig account;
};

// Collects what a finished sign-out should have removed, from the preferences and the secure store
// alike. An empty list means nothing is left.
QStringList accountKeysLeft(const AccountRig &rig)
{
    QStringList left;
    for (const QString &key : rig.prefs.keys() + rig.secrets.keys()) {
        // The server address outlives every sign-out.
        if (key == u"tavrin.account.server_url")
            continue;
        // The device policy keys do not all have to carry the account prefix, so they are looked
        // up by name as well.
        if (key.startsWith(u"tavrin.account.") || DevicePolicyScope::keys().contains(key))
            left.append(key);
    }
    return left;
}
} // namespace

class TestPerformSignOut final : public QObject
{
    Q_OBJECT

private slots:
    // When this check fails, Qt Test runs none of the test functions, so a core that did not load
    // shows up as one clear message.
    void initTestCase() { QVERIFY2(StubCore().isLoaded(), qPrintable(StubCore().loadError())); }

    void signOutWhileConnectedTearsEverythingDown()
    {
        SignOutRig rig;
        AccountProvider &account = rig.signedIn();
        // Stores a policy value and a location choice beside the session, so that sign-out meets
        // more than the login data.
        QVERIFY(rig.account.prefs.setString(QStringLiteral("policy_personal_rules_v1"),
                                            QStringLiteral("[]")));
        awaitTask(account.setLocationSelection(
            LocationSelection::fromJson(nlohmann::ordered_json{{"country", "de"}})));
        awaitTask(rig.tunnel.loadConfig());
        awaitTask(rig.tunnel.connect());
        QCOMPARE(rig.tunnel.state(), TunnelState::connected);
        // Copied now because the session is gone after sign-out, and the leak check at the end
        // still needs the token.
        const QString refreshToken = account.session()->refreshToken;

        awaitTask(performSignOut(account, rig.tunnel));
        QCOMPARE(rig.teardownLines(QStringLiteral("sign_out")),
                 strings({"[sign_out] starting — connected=true state=TunnelState.connected",
                          "[sign_out] done"}));
        QVERIFY(!account.session());
        QCOMPARE(rig.tunnel.state(), TunnelState::disconnected);
        QVERIFY(rig.tunnel.configs().isEmpty());
        // The server is told in the background; on a loaded machine that can take a while.
        QTRY_VERIFY_WITH_TIMEOUT(
            rig.account.requests().contains(QStringLiteral("POST /v1/auth/logout")), 5000);
        // Joined into one text so that a failure names the keys that were left.
        QCOMPARE(accountKeysLeft(rig.account).join(u","), QString());
        QVERIFY(rig.account.leaks({refreshToken}).isEmpty());
    }

    void aHungCoreDoesNotKeepTheUserSignedIn()
    {
        SignOutRig rig;
        AccountProvider &account = rig.signedIn();
        awaitTask(rig.tunnel.loadConfig());
        awaitTask(rig.tunnel.connect());
        // The core does not return from its stop call until released, so the disconnect runs into
        // the 150 ms limit.
        rig.tunnelRig.core.hold(QStringLiteral("TavrinStopTunnel"));

        awaitTask(performSignOut(account, rig.tunnel));
        const QStringList lines = rig.teardownLines(QStringLiteral("sign_out"));
        // Start, failed disconnect, done: the timeout is logged and the remaining steps still run.
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[1], QStringLiteral(
                               "[sign_out] disconnect failed, continuing: timed out after 150 ms"));
        QCOMPARE(lines[2], QStringLiteral("[sign_out] done"));
        QVERIFY(!account.session());
        // Lets the held call finish before the rig is taken down.
        rig.tunnelRig.core.release(QStringLiteral("TavrinStopTunnel"));
    }

    void theLockIsResetOnlyWhenGiven_data()
    {
        QTest::addColumn<bool>("withLock");
        QTest::newRow("forgotten PIN") << true;
        QTest::newRow("account screen") << false;
    }

    // The lock is an optional pointer. Given one, sign-out removes the PIN, as after a forgotten
    // PIN; with null the PIN stays, while the session ends in both cases.
    void theLockIsResetOnlyWhenGiven()
    {
        QFETCH(bool, withLock);
        SignOutRig rig;
        AccountProvider &account = rig.signedIn();
        FakeLocalAuthenticator auth;
        LockProvider lock(rig.account.prefs, rig.account.secrets, auth, rig.account.clock);
        awaitTask(lock.load());
        QVERIFY(awaitTask(lock.setPin(QStringLiteral("482915"))));
        awaitTask(performSignOut(account, rig.tunnel, withLock ? &lock : nullptr));
        QCOMPARE(lock.hasPin(), !withLock);
        QVERIFY(!account.session());
    }

    // The order matters here: tearing down before the answer would sign the user out of an account
    // that still exists. The 500 has to reach the caller as an ApiException, with the session
    // intact.
    void aRefusedDeletionChangesNothing()
    {
        SignOutRig rig;
        AccountProvider &account = rig.signedIn();
        SimFault refuse;
        refuse.kind = SimFault::Kind::Status;
        refuse.status = 500;
        refuse.method = "DELETE";
        refuse.path = QStringLiteral("/v1/me");
        rig.account.sim.addFault(refuse);
        bool failed = false;
        try {
            awaitTask(performAccountDeletion(account, rig.tunnel));
        } catch (const ApiException &e) {
            failed = e.statusCode() == 500;
        }
        QVERIFY(failed);
        QVERIFY(account.session());
        // The request is the only line logged, so no local teardown was started.
        QCOMPARE(rig.tunnelRig.log.matching(QStringLiteral("[delete_account]")),
                 strings({"[delete_account] asking the server to delete the account"}));
    }

    void deletionTearsDownAfterTheServerConfirmed()
    {
        SignOutRig rig;
        AccountProvider &account = rig.signedIn();
        // Kept because the id is needed after the deletion to look the account up in the simulated
        // server.
        const QString accountId = rig.account.accountId;
        awaitTask(performAccountDeletion(account, rig.tunnel));
        // The confirmation comes before "starting", which marks the beginning of the teardown.
        // This test never connects, hence connected=false.
        QCOMPARE(rig.tunnelRig.log.matching(QStringLiteral("[delete_account]")),
                 strings({"[delete_account] asking the server to delete the account",
                          "[delete_account] server confirmed — tearing down locally",
                          "[delete_account] starting — connected=false "
                          "state=TunnelState.disconnected",
                          "[delete_account] done"}));
        QVERIFY(!account.session());
        QVERIFY(!rig.account.sim.state().account(accountId));
        // A logout request would be sent in the background, so its absence says something only
        // after the pending work has been drained.
        rig.account.drain();
        // The session is gone with the account: nothing asks the server to log it out.
        QVERIFY(!rig.account.requests().contains(QStringLiteral("POST /v1/auth/logout")));
        QCOMPARE(accountKeysLeft(rig.account).join(u","), QString());
    }
};

QTEST_GUILESS_MAIN(TestPerformSignOut)
#include "tst_perform_sign_out.moc"
