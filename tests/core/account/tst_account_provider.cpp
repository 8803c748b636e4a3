/*
 * Takes the account provider through whole flows against the simulated control plane: sign-in in
 * its several forms, start-up with a stored session, configuration changes over the stream, and
 * sign-out. load() gives a provider to start from and signedIn() one with a session; awaitTask()
 * finishes a call, and drain() lets follow-up requests end before the journal is read. The journal
 * shows which requests went out and in what order, while the rig's secrets and preferences show
 * what was stored and where. Several tests end by handing tokens and passwords to leaks(), which
 * must find none of them.
 */
#include "account_rig.h"

#include "account/account_keys.h"

#include "lock/lock_provider.h"
#include "routing/split_tunnel_provider.h"
#include "support/test_device_identity.h"
#include "tunnel/tunnel_provider.h"
#include "util/async.h"

#include <QSignalSpy>

namespace {

// One tunnel configuration per served node, as the account's configuration describes them.
QList<TunnelConfig> configsOf(const nlohmann::ordered_json &config)
{
    // The user id and key are shared by the account and sit beside the node list, so two nodes
    // give two configurations that differ in server and sni alone. at() throws when a member is
    // missing, which ends the test instead of yielding a half-filled configuration.
    QList<TunnelConfig> out;
    const auto &tunnel = config.at("tunnel");
    for (const auto &node : config.at("nodes")) {
        TunnelConfig::Fields f;
        f.server = QString::fromStdString(node.at("host").get<std::string>());
        f.sni = QString::fromStdString(node.at("hostname").get<std::string>());
        f.userId = QString::fromStdString(tunnel.at("user_id").get<std::string>());
        f.psk = QString::fromStdString(tunnel.at("psk").get<std::string>());
        // Port 0 leaves the choice of a free port to the system, so the configurations do not
        // compete for a fixed one.
        f.listen = QStringLiteral("127.0.0.1:0");
        out.append(TunnelConfig(std::move(f)));
    }
    return out;
}

} // namespace

class TestAccountProvider final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(StubCore().isLoaded(), qPrintable(StubCore().loadError())); }

    // Signs in step by step instead of through signedIn(), because the requests of the sign-in are
    // what is being checked.
    void emailSignInFetchesRecordThenConfiguration()
    {
        AccountRig rig;
        QVERIFY(rig.started);
        rig.accountId = rig.sim.addEmailAccount(AccountRig::email(), AccountRig::password());
        AccountProvider &account = rig.load();
        // Cleared after load(), so that the positions below count from the login request.
        rig.sim.clearJournal();
        QSignalSpy changes(&account, &AccountProvider::changed);

        QVERIFY(awaitTask(
            account.login(AccountRig::email(), QStringLiteral("en"), AccountRig::password())));
        rig.drain();

        QVERIFY(account.session());
        QVERIFY(!account.loggingIn());
        QVERIFY(!account.loginError());
        QCOMPARE(account.me()->email, AccountRig::email());
        QVERIFY2(account.serverConfig(), qPrintable(rig.log.lines().join(u'\n')));
        QVERIFY(account.configEtag());
        // A lower bound, so a further signal from one of the follow-up fetches does not break the
        // test.
        QVERIFY(changes.size() >= 3);

        const QStringList requests = rig.requests();
        // value() gives an empty string when the list is too short, so a missing request fails the
        // comparison instead of reading past the end.
        QCOMPARE(requests.value(0), QStringLiteral("POST /v1/auth/login"));
        QCOMPARE(requests.value(1), QStringLiteral("GET /v1/me"));
        // Configuration and subscription may come in either order. Being greater than 1 covers two
        // things: the request exists, since indexOf() gives -1 otherwise, and it comes after GET
        // /v1/me at position 1.
        const qsizetype config = requests.indexOf(QStringLiteral("GET /v1/me/config"));
        const qsizetype subscription =
            requests.indexOf(QStringLiteral("GET /v1/me/billing/subscription"));
        QVERIFY2(config > 1 && subscription > 1, qPrintable(requests.join(u", ")));
        // Then the location tree once, so that the servers have their names at once.
        const qsizetype locations = requests.indexOf(QStringLiteral("GET /v1/me/locations"));
        QVERIFY2(locations > config &&
                     requests.indexOf(QStringLiteral("GET /v1/locations")) > config,
                 qPrintable(requests.join(u", ")));
        QVERIFY(account.locations().has_value());
        // Login, account record, configuration, subscription and the two location lists. A seventh
        // entry would mean that something was fetched twice.
        QCOMPARE(requests.size(), 6);
        // There is no tag from an earlier configuration yet, so the first fetch must be
        // unconditional.
        QVERIFY(rig.sim.journalFor(QStringLiteral("/v1/me/config"))
                    .first()
                    .header("If-None-Match")
                    .isEmpty());

        // Stored only in the secure store, and handed to the tunnel configuration.
        QCOMPARE(rig.secrets.valueOf(AccountKeys::accessToken()), account.session()->accessToken);
        QCOMPARE(rig.secrets.valueOf(AccountKeys::refreshToken()), account.session()->refreshToken);
        QCOMPARE(TunnelConfig::policyAccessToken(), account.session()->accessToken);
        // The configuration contains the tunnel's key, so its cache belongs in the secure store,
        // while its tag goes to the ordinary preferences.
        QVERIFY(rig.secrets.contains(AccountKeys::configCache()));
        QCOMPARE(rig.prefs.string(AccountKeys::configEtag()), account.configEtag());
        QVERIFY(rig.leaks(QStringList{account.session()->accessToken,
                                      account.session()->refreshToken, AccountRig::password()})
                    .isEmpty());
    }

    // Builds a second provider on the stores that the first one left behind, as a restart would,
    // and checks that the cached configuration is confirmed and not downloaded again.
    void startUpWithStoredSessionRevalidatesTheCache()
    {
        QString access, refresh, etag;
        AccountRig rig;
        {
            // The block ends the life of this reference together with the provider it refers to.
            // What is needed later is copied out before reset().
            AccountProvider &first = rig.signedIn();
            access = first.session()->accessToken;
            refresh = first.session()->refreshToken;
            etag = *first.configEtag();
            // Lets the first provider's requests finish before it is destroyed, and keeps them out
            // of the journal of the second.
            rig.drain();
            rig.account.reset();
        }
        rig.sim.clearJournal();
        AccountProvider &account = rig.load();
        QVERIFY(account.loaded());
        QCOMPARE(account.session()->accessToken, access);
        QVERIFY(account.serverConfig());
        QCOMPARE(account.configEtag(), etag);
        QVERIFY(account.me());

        const RefreshReport report = awaitTask(account.refreshConfig());
        // An unchanged configuration is reported as updated too, so this outcome means that the
        // copy is current, not that its content changed.
        QCOMPARE(report.outcome, RefreshOutcome::updated);
        rig.drain();
        const auto fetches = rig.sim.journalFor(QStringLiteral("/v1/me/config"));
        // The journal was cleared before load(), so this one fetch covers start-up and the
        // explicit refresh together.
        QCOMPARE(fetches.size(), 1);
        QCOMPARE(QString::fromUtf8(fetches.first().header("If-None-Match")), etag);
        // A 304 has no body, so the configuration checked next can only be the cached one. It must
        // stay in memory and in the secure store, still under the old tag.
        QCOMPARE(fetches.first().status, 304);
        QVERIFY(account.serverConfig());
        QCOMPARE(account.configEtag(), etag);
        QVERIFY(rig.secrets.contains(AccountKeys::configCache()));
        QVERIFY(rig.leaks(QStringList{access, refresh, AccountRig::password()}).isEmpty());
    }

    void signUpCarriesTheProof_data()
    {
        QTest::addColumn<bool>("challengeWorks");
        QTest::newRow("with proof") << true;
        QTest::newRow("challenge fails") << false;
    }
    // Sign-up has to succeed in both rows. If the challenge cannot be had, the account is created
    // without proof and the log says so once.
    void signUpCarriesTheProof()
    {
        QFETCH(bool, challengeWorks);
        AccountRig rig;
        AccountProvider &account = rig.load();
        rig.sim.clearJournal();
        if (!challengeWorks) {
            SimFault down;
            down.kind = SimFault::Kind::Status;
            down.status = 503;
            down.path = QStringLiteral("/v1/auth/challenge");
            rig.sim.addFault(down);
        }
        QVERIFY(awaitTask(account.registerAccount(QStringLiteral("new@example.test"),
                                                  QStringLiteral("en"),
                                                  QStringLiteral("a long password 1"), QString())));
        rig.drain();
        const QStringList requests = rig.requests();
        // The challenge is listed even when it fails, so the first three requests are the same in
        // both rows. What follows them is left open.
        QCOMPARE(requests.mid(0, 3),
                 (strings({"POST /v1/auth/challenge", "POST /v1/auth/register", "GET /v1/me"})));
        const auto body = nlohmann::ordered_json::parse(
            rig.sim.journalFor(QStringLiteral("/v1/auth/register")).first().body.toStdString());
        // The three members go together, all present with a proof and all absent without.
        for (const char *member :
             {"attestation_provider", "attestation_token", "attestation_nonce"})
            QCOMPARE(body.contains(member), challengeWorks);
        // The fallback "-" tells a missing member from an empty one. A sign-up without a referral
        // code must still send the member, as an empty string.
        QCOMPARE(body.value("referral_code", std::string("-")), std::string());
        QCOMPARE(rig.log
                     .matching(QStringLiteral("signup challenge unavailable, signing up "
                                              "unproven: "))
                     .size(),
                 challengeWorks ? 0 : 1);
        QVERIFY(account.session());
    }

    void signInFailuresBecomeCodes_data()
    {
        QTest::addColumn<int>("failure"); // 0 wrong password, 1 refused, 2 not JSON
        QTest::addColumn<QString>("code");
        QTest::newRow("wrong password") << 0 << QStringLiteral("invalid_credentials");
        QTest::newRow("refused connection") << 1 << QStringLiteral("network_error");
        QTest::newRow("answer not JSON") << 2 << QStringLiteral("server_error");
    }
    // Three ways for a login to fail, each of which must end in a false result and a code in
    // loginError(), not in an exception.
    void signInFailuresBecomeCodes()
    {
        QFETCH(int, failure);
        QFETCH(QString, code);
        AccountRig rig;
        rig.sim.addEmailAccount(AccountRig::email(), AccountRig::password());
        AccountProvider &account = rig.load();
        QString password = AccountRig::password();
        if (failure == 0)
            password = QStringLiteral("wrong");
        if (failure == 1) {
            // All of the simulator's listeners refuse, so there is no other address left on which
            // the login could still succeed.
            rig.sim.setListenerFault(0, SimListenerFault::Refuse);
            for (int i = 1; i < rig.sim.listenerCount(); ++i)
                rig.sim.setListenerFault(i, SimListenerFault::Refuse);
        }
        if (failure == 2) {
            SimFault garbled;
            garbled.kind = SimFault::Kind::Malformed;
            // Only the login answer is garbled, so the code must come from failing to read that
            // answer.
            garbled.path = QStringLiteral("/v1/auth/login");
            rig.sim.addFault(garbled);
        }
        QSignalSpy changes(&account, &AccountProvider::changed);
        QVERIFY(!awaitTask(account.login(AccountRig::email(), QStringLiteral("en"), password)));
        QCOMPARE(account.loginError(), code);
        QVERIFY(!account.loggingIn());
        QVERIFY(!account.session());
        // Counted before clearLoginError(), so a signal from clearing the error could not be mixed
        // in.
        QCOMPARE(changes.size(), 2); // busy, then the outcome
        account.clearLoginError();
        QVERIFY(!account.loginError());
        QVERIFY(rig.leaks(QStringList{password}).isEmpty());
    }

    void codeSignInUsesTheMailedCode()
    {
        AccountRig rig;
        rig.sim.addEmailAccount(AccountRig::email(), AccountRig::password());
        AccountProvider &account = rig.load();
        QVERIFY(awaitTask(account.requestLoginCode(AccountRig::email())));
        QVERIFY(!account.session());
        const QString code = rig.sim.lastLoginCode(AccountRig::email());
        QVERIFY(!code.isEmpty());
        // A wrong code has to differ from the real one. Six zeros are used, unless that happens to
        // be the mailed code, and then six ones.
        QVERIFY(!awaitTask(account.loginWithCode(
            QStringLiteral("000000") == code ? QStringLiteral("111111") : QStringLiteral("000000"),
            AccountRig::email())));
        QCOMPARE(account.loginError(), QStringLiteral("invalid_code"));
        // The failed attempt did not use up the mailed code, and the success also clears the error
        // it left.
        QVERIFY(awaitTask(account.loginWithCode(code, AccountRig::email())));
        QVERIFY(!account.loginError());
        QVERIFY(account.session());
        // Checked without drain(), so the configuration must already be there when the sign-in
        // call finishes.
        QVERIFY(account.serverConfig());
    }

    // The account number and passphrase are handed back to the caller, and the session in the same
    // result must be the one the provider holds and stores.
    void passphraseSignUpReturnsTheIssuedCredentials()
    {
        AccountRig rig;
        AccountProvider &account = rig.load();
        const auto result = awaitTask(account.passphraseSignup(QStringLiteral("en"), QString()));
        QVERIFY(result);
        QVERIFY(!result->accountNumber.isEmpty());
        QCOMPARE(account.session()->refreshToken, result->session.refreshToken);
        QCOMPARE(rig.secrets.valueOf(AccountKeys::refreshToken()), result->session.refreshToken);
        rig.drain();
        QVERIFY(rig.leaks(QStringList{result->passphrase, result->session.accessToken,
                                      result->session.refreshToken})
                    .isEmpty());
    }

    // Signing in again must remove the cached configuration before a new one is written, or the
    // old one would stay behind if the fetch failed.
    void signInDropsThePreviousConfigurationFirst()
    {
        AccountRig rig;
        AccountProvider &account = rig.signedIn();
        // Forgets the calls made by the first sign-in, which wrote the same key.
        rig.secrets.calls.clear();
        QVERIFY(awaitTask(
            account.login(AccountRig::email(), QStringLiteral("en"), AccountRig::password())));
        const QString remove = QStringLiteral("remove ") + AccountKeys::configCache();
        const QString write = QStringLiteral("write ") + AccountKeys::configCache();
        // Needed besides the comparison, because a missing remove has index -1 and would count as
        // earlier. A missing write needs no such check, since no index is less than -1.
        QVERIFY(rig.secrets.calls.contains(remove));
        QVERIFY(rig.secrets.calls.indexOf(remove) < rig.secrets.calls.indexOf(write));
    }

    void adoptedSessionIsStoredAndUsed()
    {
        AccountRig rig;
        rig.accountId = rig.sim.addEmailAccount(AccountRig::email(), AccountRig::password());
        AccountProvider &account = rig.load();
        // A separate service gets a session by itself, so the provider first hears of it through
        // adoptSession().
        AccountService other(rig.sim.primaryBaseUrl(), {});
        const Session session =
            awaitTask(other.login(testDeviceIdentity(), AccountRig::email(), QStringLiteral("en"),
                                  AccountRig::password()));
        // When this finishes, the session is stored and the account record and configuration have
        // been fetched, just as after a login.
        QVERIFY(awaitTask(account.adoptSession(session)));
        QCOMPARE(rig.secrets.valueOf(AccountKeys::accessToken()), session.accessToken);
        QVERIFY(account.me());
        QVERIFY(account.serverConfig());
        QVERIFY(!account.loggingIn());
    }

    // Each of these calls must be answered locally. Some return false or an outcome and one
    // throws, but the journal has to stay empty.
    void signedOutOperationsSendNothing()
    {
        AccountRig rig;
        AccountProvider &account = rig.load();
        rig.sim.clearJournal();
        QVERIFY(!awaitTask(
            account.approveQrLogin(QStringLiteral("Windows (via QR)"), QStringLiteral("n"))));
        bool refused = false;
        try {
            awaitTask(account.createWebHandoff());
        } catch (const ApiException &e) {
            // The error has the form of a server's 401 although no request was sent, so callers
            // can treat both alike.
            refused = e.message() == u"not_authenticated" && e.statusCode() == 401;
        }
        QVERIFY(refused);
        awaitTask(account.logout());
        QCOMPARE(awaitTask(account.refreshConfig()).outcome, RefreshOutcome::signedOut);
        rig.drain();
        QVERIFY(rig.requests().isEmpty());
    }

    void qrApprovalAndWebHandoffWhileSignedIn()
    {
        AccountRig rig;
        AccountProvider &account = rig.signedIn();
        AccountService other(rig.sim.primaryBaseUrl(), {});
        // The other service plays the device that shows the code, and its nonce ties the approval
        // to that attempt.
        const QrLoginStart start = awaitTask(other.qrStart(testDeviceIdentity()));
        QVERIFY(awaitTask(account.approveQrLogin(QStringLiteral("Windows (via QR)"), start.nonce)));
        // A nonce works once, so the same call now returns false.
        QVERIFY(!awaitTask(account.approveQrLogin(QStringLiteral("Windows (via QR)"),
                                                  start.nonce))); // used up
        const WebHandoff handoff = awaitTask(account.createWebHandoff(QStringLiteral("/billing")));
        QVERIFY(!handoff.handoffUrl.isEmpty());
    }

    // Follows a change from the server through the stream and the provider's fetch to the tunnel
    // holder, whose list must shrink by one.
    void configurationChangeArrivesThroughTheStream()
    {
        AccountRig rig;
        AccountProvider &account = rig.signedIn();
        // The account's configuration reaches the tunnel holder, one configuration per node.
        MemoryPreferenceStore tunnelPrefs;
        // The stores are declared before the tunnel provider that is built on them, and so are
        // destroyed after it.
        MemorySecureStore tunnelSecrets;
        TunnelProviderSeams tunnelSeams;
        tunnelSeams.clock = &rig.clock;
        tunnelSeams.deviceIds = &rig.deviceIds;
        // An hour is far longer than the test runs, so the first scheduled sweep does not come in
        // between.
        tunnelSeams.timings.firstSweepDelay = 1h;
        TunnelProvider tunnel(tunnelPrefs, tunnelSecrets, tunnelSeams);
        // A counter and not a flag, because the next change can start an update before the
        // previous one has finished.
        int syncing = 0;
        // The captures of a coroutine lambda live in the lambda object, not in the coroutine's
        // frame. It therefore needs a name and must outlive each update it started, which the wait
        // for zero at the end ensures. The list is taken by value for the same reason.
        const auto sync = [&](QList<TunnelConfig> served) -> QCoro::Task<void> {
            ++syncing;
            co_await tunnel.syncManagedConfigs(std::move(served));
            --syncing;
        };
        QObject::connect(&account, &AccountProvider::changed, &tunnel, [&] {
            // Runs on each change signal while a configuration is present, also when something
            // else has changed, so the tunnel holder may be given the same list again.
            if (account.serverConfig())
                startDetached(sync(configsOf(*account.serverConfig())), QStringLiteral("sync"));
        });
        awaitTask(tunnel.syncManagedConfigs(configsOf(*account.serverConfig())));
        const int before = int(tunnel.configs().size());
        // With at least two to begin with, one is still left after the removal, and first()
        // further down has something to return.
        QVERIFY(before >= 2);
        const QString oldTag = *account.configEtag();

        account.startConfigStream();
        // The stream must be open before the change is made, or there would be nobody to announce
        // it to.
        QTRY_COMPARE(rig.sim.openStreamCount(rig.accountId), 1);
        rig.sim.clearJournal();
        // First the served data changes, then the account is told. In the other order the fetch
        // could still see the removed node.
        rig.sim.state().nodes().removeLast();
        rig.sim.changeConfig(rig.accountId);

        // The update arrives through the event loop, which this macro keeps running until the tag
        // differs. The tunnel holder follows a little later and is waited for separately.
        QTRY_VERIFY(account.configEtag() != oldTag);
        QTRY_COMPARE(int(tunnel.configs().size()), before - 1);
        const auto fetches = rig.sim.journalFor(QStringLiteral("/v1/me/config"));
        QCOMPARE(fetches.size(), 1);
        // The fetch is conditional on the tag held until then. As the content has changed, the
        // answer is a full 200 and not a 304.
        QCOMPARE(QString::fromUtf8(fetches.first().header("If-None-Match")), oldTag);
        QCOMPARE(fetches.first().status, 200);
        QCOMPARE(rig.prefs.string(AccountKeys::configEtag()), account.configEtag());
        QVERIFY(tunnel.isManaged(tunnel.configs().first().server()));
        // Closed before draining, so that no further change comes in while the remaining requests
        // finish.
        account.stopConfigStream();
        rig.drain();
        // The tunnel holder goes first: let its updates and their latency sweeps finish.
        QObject::disconnect(&account, nullptr, &tunnel, nullptr);
        // An update still running would use the lambda and the tunnel provider, both of which end
        // with this test.
        QTRY_COMPARE(syncing, 0);
        QTRY_VERIFY(!tunnel.sweepInFlight());
        tunnel.dispose();
        QVERIFY(rig.leaks(QStringList{account.session()->accessToken,
                                      account.session()->refreshToken, AccountRig::password()})
                    .isEmpty());
    }

    // Sign-out clears the local state first and needs no answer from the server for it. The test
    // checks this order, what is wiped, and what is kept for the next user of the device.
    void signOutWipesFirstThenTellsTheServer()
    {
        AccountRig rig;
        // Written before the provider exists, so that it is read at load and can be compared after
        // the wipe.
        QVERIFY(rig.prefs.setString(AccountKeys::autoRoutingPref(),
                                    QStringLiteral(R"({"mode":"blocklist","countries":["nl"]})")));
        AccountProvider &account = rig.signedIn();
        // A copy, because logout() clears the provider's session and the tokens are needed for the
        // checks below.
        const Session session = *account.session();
        account.startConfigStream();
        QTRY_COMPARE(rig.sim.openStreamCount(rig.accountId), 1);
        rig.sim.clearJournal();
        // Gives the wipe an entry to remove. Without it, the check that the selection is gone
        // would pass even if nothing had been done.
        QVERIFY(rig.prefs.setString(AccountKeys::locationSelection(),
                                    QStringLiteral(R"({"country":"de"})")));

        bool wipedBeforeRequest = false;
        // Looks at the store at the moment the request is journaled. The flag keeps the value of
        // the last request, and since exactly one is expected below, it describes the logout.
        QObject::connect(&rig.sim, &ControlPlaneSim::requestJournaled, &account, [&] {
            wipedBeforeRequest = !rig.secrets.contains(AccountKeys::accessToken());
        });
        QSignalSpy changes(&account, &AccountProvider::changed);
        awaitTask(account.logout());
        QVERIFY(!account.session());
        // The whole wipe is announced by one signal, so listeners do not see a half-cleared
        // account.
        QCOMPARE(changes.size(), 1);
        QVERIFY(!account.configStreamOpen());
        QTRY_COMPARE(rig.sim.openStreamCount(rig.accountId), 0);
        // Waited for, since logout() can return before the server has been told.
        QTRY_COMPARE(rig.sim.journalFor(QStringLiteral("/v1/auth/logout")).size(), 1);
        rig.drain();

        QVERIFY(wipedBeforeRequest);
        QCOMPARE(rig.requests(), QStringList{QStringLiteral("POST /v1/auth/logout")});
        const auto logout = rig.sim.journalFor(QStringLiteral("/v1/auth/logout")).first();
        // The refresh token travels in the body, from a copy taken before the wipe. There is no
        // Authorization header, as the access token is already gone.
        QVERIFY(logout.body.contains(session.refreshToken.toUtf8()));
        QVERIFY(logout.header("Authorization").isEmpty());
        for (const QString &key : {AccountKeys::accessToken(), AccountKeys::refreshToken(),
                                   AccountKeys::accessExpiresAt(), AccountKeys::configCache()})
            QVERIFY(!rig.secrets.contains(key));
        for (const QString &key :
             {AccountKeys::meCache(), AccountKeys::configEtag(), AccountKeys::locationSelection()})
            QVERIFY(!rig.prefs.contains(key));
        QVERIFY(!account.me());
        QVERIFY(!account.serverConfig());
        QVERIFY(account.locationSelection().isAuto());
        QCOMPARE(rig.policyClears, 1);
        // The tunnel configuration holds the token in a static place outside the provider, so it
        // has to be cleared separately.
        QCOMPARE(TunnelConfig::policyAccessToken(), QString());
        QVERIFY(rig.prefs.contains(AccountKeys::serverUrl())); // the address survives
        QCOMPARE(account.autoRoutingPref().mode(),
                 AutoExitFilterMode::blocklist); // so does the filter
        QVERIFY(rig.prefs.contains(AccountKeys::autoRoutingPref()));

        // Nothing authenticated follows.
        QCOMPARE(awaitTask(account.refreshConfig()).outcome, RefreshOutcome::signedOut);
        // Returns quietly without a session. The count below must still be one, the logout itself.
        awaitTask(account.refreshMe());
        rig.drain();
        QCOMPARE(rig.requests().size(), 1);
        QVERIFY(rig.leaks(QStringList{session.accessToken, session.refreshToken,
                                      AccountRig::password()})
                    .isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestAccountProvider)
#include "tst_account_provider.moc"
