/*
 * Tests how the account holder keeps its access token usable, and when it gives the session up,
 * against the simulated control plane. A test signs in through AccountRig, moves the manual clock
 * or adds simulator faults, then sends a request through fetchMe or refreshConfig. The checks
 * compare the holder's session with the simulator's journal, the secret store and the policy token
 * in TunnelConfig. Signing in clears the journal, so request counts start after it, and faults are
 * added only then so that they do not hit the sign-in.
 */
#include "account_rig.h"

#include "account/account_keys.h"
#include "controlplane/api_exception.h"
#include "support/test_device_identity.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Cuts the seven characters of "Bearer " from each Authorization header, so "Bearer abc" gives
// "abc". Order and repeats are kept, which lets callers check which token each request carried.
QStringList bearersOf(const QList<SimJournalEntry> &entries)
{
    QStringList out;
    for (const SimJournalEntry &e : entries)
        out.append(QString::fromUtf8(e.header("Authorization")).mid(7));
    return out;
}

// Every refresh of the token is refused; every configuration fetch is answered 401.
void refuseTokens(AccountRig &rig)
{
    // Both faults are needed: with the fetch alone refused, the holder could obtain a new token by
    // refreshing. Neither has a count, so they last until clearFaults().
    rig.sim.addFault(fault(SimFault::Kind::Unauthorized, "GET", "/v1/me/config"));
    rig.sim.addFault(fault(SimFault::Kind::Unauthorized, "POST", "/v1/auth/refresh"));
}

// A configuration refresh at `seconds` after `start` on the rig's clock.
RefreshReport refreshAt(AccountRig &rig, const QDateTime &start, int seconds)
{
    // The time is set from `start`, not added to the current time, so calls in one test must pass
    // rising values. The rig must already hold an account.
    rig.clock.set(start.addSecs(seconds));
    return awaitTask(rig.account->refreshConfig());
}

} // namespace

class TestAccountAccess final : public QObject
{
    Q_OBJECT

private slots:
    // When this fails, Qt Test runs none of the test functions, so a core that cannot be loaded
    // gives one clear message.
    void initTestCase() { QVERIFY2(StubCore().isLoaded(), qPrintable(StubCore().loadError())); }

    // The rows lie on either side of a 60 s margin: 59 s left must refresh first, 61 s left must
    // not.
    void refreshesShortlyBeforeExpiry_data()
    {
        QTest::addColumn<int>("secondsLeft");
        QTest::addColumn<int>("refreshes");
        QTest::newRow("59 s left") << 59 << 1;
        QTest::newRow("61 s left") << 61 << 0;
    }
    void refreshesShortlyBeforeExpiry()
    {
        QFETCH(int, secondsLeft);
        QFETCH(int, refreshes);
        AccountRig rig;
        AccountProvider &account = rig.signedIn();
        const Session before = *account.session();
        rig.clock.set(before.expiresAt.addSecs(-secondsLeft));

        awaitTask(fetchMe(account));

        QCOMPARE(rig.sim.journalFor(QStringLiteral("/v1/auth/refresh")).size(), refreshes);
        const QStringList used = bearersOf(rig.sim.journalFor(QStringLiteral("/v1/me")));
        // One fetch went out, carrying the token that is current now. In the 59 s row this shows
        // that the refresh came before the request and not after a rejection.
        QCOMPARE(used, QStringList{account.session()->accessToken});
        QCOMPARE(account.session()->accessToken == before.accessToken, refreshes == 0);
        // A refresh replaces the refresh token too, so the stored copy and the policy token must
        // follow the session.
        QCOMPARE(rig.secrets.valueOf(AccountKeys::refreshToken()), account.session()->refreshToken);
        QCOMPARE(TunnelConfig::policyAccessToken(), account.session()->accessToken);
    }

    void retriesOnceAfterRejection_data()
    {
        QTest::addColumn<int>("rejections");
        QTest::newRow("one 401") << 1;
        QTest::newRow("two 401") << 2;
    }
    void retriesOnceAfterRejection()
    {
        QFETCH(int, rejections);
        AccountRig rig;
        AccountProvider &account = rig.signedIn();
        // The count sets the case: with 1 the repeated fetch succeeds, with 2 the repeat is
        // rejected as well and the 401 reaches the caller.
        rig.sim.addFault(fault(SimFault::Kind::Unauthorized, "GET", "/v1/me", rejections));

        bool failedWith401 = false;
        try {
            awaitTask(fetchMe(account));
        } catch (const ApiException &e) {
            failedWith401 = e.statusCode() == 401;
        }
        QCOMPARE(failedWith401, rejections > 1);
        // The same three requests are expected in both rows: a second 401 must cause neither
        // another refresh nor a third fetch.
        QCOMPARE(rig.requests(), (strings({"GET /v1/me", "POST /v1/auth/refresh", "GET /v1/me"})));
        const QStringList used = bearersOf(rig.sim.journalFor(QStringLiteral("/v1/me")));
        QVERIFY(used[0] != used[1]);
        QCOMPARE(used[1], account.session()->accessToken);
    }

    void concurrentCallersShareOneRefresh()
    {
        AccountRig rig;
        AccountProvider &account = rig.signedIn();
        // Ten seconds left is inside the 60 s margin, so each of the three callers finds the token
        // due for a refresh.
        rig.clock.set(account.session()->expiresAt.addSecs(-10));

        auto both = [](AccountProvider &a) -> QCoro::Task<void> {
            // QCoro tasks start when they are created, so all three fetches are under way before
            // the first is awaited. Creating and awaiting them one by one would not test sharing.
            auto first = fetchMe(a);
            auto second = fetchMe(a);
            auto third = fetchMe(a);
            co_await std::move(first);
            co_await std::move(second);
            co_await std::move(third);
        };
        awaitTask(both(account));

        QCOMPARE(rig.sim.journalFor(QStringLiteral("/v1/auth/refresh")).size(), 1);
        const QStringList used = bearersOf(rig.sim.journalFor(QStringLiteral("/v1/me")));
        QCOMPARE(used, QStringList(3, account.session()->accessToken));
    }

    void refusedRefreshRecoversWithTheStoredToken_data()
    {
        QTest::addColumn<bool>("storedDiffers");
        QTest::newRow("another token stored") << true;
        QTest::newRow("same token stored") << false;
    }
    void refusedRefreshRecoversWithTheStoredToken()
    {
        QFETCH(bool, storedDiffers);
        AccountRig rig;
        AccountProvider &account = rig.signedIn();
        const QString held = account.session()->refreshToken;
        // Another instance has rotated the held token away and stored its own session.
        AccountService other(rig.sim.primaryBaseUrl(), {});
        // This spends the held refresh token on the server while the rig's account holder still
        // believes in it.
        const Session rotated = awaitTask(other.refresh(held));
        if (storedDiffers)
            rig.secrets.put(AccountKeys::refreshToken(), rotated.refreshToken);
        // Drops the other instance's refresh from the journal, so the counts below cover only the
        // holder's own requests.
        rig.sim.clearJournal();
        rig.clock.set(account.session()->expiresAt);

        QString code;
        try {
            awaitTask(fetchMe(account));
        } catch (const AuthException &e) {
            code = e.code();
        }

        const auto refreshes = rig.sim.journalFor(QStringLiteral("/v1/auth/refresh"));
        // With another token stored, the held one is refused and the stored one is tried, making
        // two refreshes. With the same token stored there is nothing new to try, so the refusal
        // goes to the caller after one.
        QCOMPARE(refreshes.size(), storedDiffers ? 2 : 1);
        QCOMPARE(code, storedDiffers ? QString() : QStringLiteral("refresh_rejected"));
        if (storedDiffers) {
            QVERIFY(refreshes[1].body.contains(rotated.refreshToken.toUtf8()));
            QCOMPARE(rig.secrets.valueOf(AccountKeys::accessToken()),
                     account.session()->accessToken);
        } else {
            QVERIFY(account.session()); // a refused refresh alone never signs out
        }
    }

    // Rejections at 0, 30 and 95 s: the first is only noted, the second comes too soon to confirm
    // it, and the third is late enough to sign out. The next two tests pin the gap at 90 s.
    void rejectionSignsOutOnlyWhenConfirmed()
    {
        AccountRig rig;
        AccountProvider &account = rig.signedIn();
        const QDateTime start = rig.clock.now();
        refuseTokens(rig);
        const auto at = [&](int seconds) {
            return refreshAt(rig, start, seconds);
        };

        RefreshReport report = at(0);
        QCOMPARE(report.outcome, RefreshOutcome::failed);
        QCOMPARE(report.detail, QStringLiteral("auth"));
        QCOMPARE(at(30).outcome, RefreshOutcome::failed);
        QVERIFY(account.session());
        QVERIFY(rig.console.contains(QStringLiteral(
            "[account] auth rejection absorbed, awaiting re-confirmation before logout "
            "(tavrin-ml99)")));

        // Created after the absorbed rejections, so it records only what the confirming one emits.
        QSignalSpy changes(&account, &AccountProvider::changed);
        report = at(95);
        QCOMPARE(report.outcome, RefreshOutcome::authExpired);
        QVERIFY(!account.session());
        QVERIFY(changes.size() >= 1);
        QVERIFY(!rig.secrets.contains(AccountKeys::accessToken()));
        QVERIFY(!rig.secrets.contains(AccountKeys::configCache()));
        QCOMPARE(TunnelConfig::policyAccessToken(), QString());
        QVERIFY(rig.console.contains(QStringLiteral(
            "[account] auth rejection re-confirmed on a later cycle — logging out")));
    }

    // The success at 60 s must discard the rejection at 0 s; otherwise the one at 95 s would
    // already sign out. The new count starts at 95 s, so 184 s (89 s later) is still too early and
    // 185 s (90 s later) confirms.
    void successfulRequestRestartsTheConfirmation()
    {
        AccountRig rig;
        AccountProvider &account = rig.signedIn();
        const QDateTime start = rig.clock.now();
        const auto at = [&](int seconds) {
            return refreshAt(rig, start, seconds).outcome;
        };
        refuseTokens(rig);
        QCOMPARE(at(0), RefreshOutcome::failed);
        rig.sim.clearFaults();
        QCOMPARE(at(60), RefreshOutcome::updated);
        refuseTokens(rig);
        QCOMPARE(at(95), RefreshOutcome::failed); // the first rejection of a new count
        QVERIFY(account.session());
        QCOMPARE(at(184), RefreshOutcome::failed);
        QCOMPARE(at(185), RefreshOutcome::authExpired);
        QVERIFY(!account.session());
    }

    // Had the rejection at 0 s counted, the one at 100 s would sign out. Instead 100 s is the
    // first that counts, and 190 s, 90 s later, confirms it.
    void rejectionWhileReconnectingDoesNotCount()
    {
        AccountRig rig;
        AccountProvider &account = rig.signedIn();
        const QDateTime start = rig.clock.now();
        const auto at = [&](int seconds) {
            return refreshAt(rig, start, seconds).outcome;
        };
        refuseTokens(rig);
        rig.core.setConnectionState(QStringLiteral("reconnecting"));
        QCOMPARE(at(0), RefreshOutcome::failed);
        QVERIFY(rig.console.isEmpty() ||
                !rig.console.last().startsWith(QStringLiteral("[account] auth rejection")));
        rig.core.clearConnectionState();
        QCOMPARE(at(100), RefreshOutcome::failed); // the clock starts only now
        QVERIFY(account.session());
        QCOMPARE(at(190), RefreshOutcome::authExpired);
    }

    void lateRefreshAfterSignOutStaysSignedOut()
    {
        AccountRig rig;
        AccountProvider &account = rig.signedIn();
        const QString original = account.session()->refreshToken;
        // One refresh is answered 300 ms late, which leaves time to sign out while it is under
        // way.
        SimFault slow = fault(SimFault::Kind::LateAnswer, "POST", "/v1/auth/refresh", 1);
        slow.delayMs = 300;
        rig.sim.addFault(slow);
        rig.clock.set(account.session()->expiresAt);

        bool finished = false;
        QString failure;
        auto request = [&]() -> QCoro::Task<void> {
            try {
                co_await fetchMe(account);
            } catch (const AuthException &e) {
                failure = e.code();
            }
            finished = true;
        };
        // The returned task is not kept; the coroutine runs on by itself and uses the locals above
        // by reference, so the test waits for `finished` before going on.
        request();
        // Signing out before the refresh has reached the simulator would miss the overlap this
        // test is about.
        QTRY_COMPARE(rig.sim.journalFor(QStringLiteral("/v1/auth/refresh")).size(), 1);
        awaitTask(account.logout());
        QTRY_VERIFY(finished);
        // Logout requests may still be on their way with nobody waiting for them; they have to
        // arrive before they are counted.
        rig.drain();

        QCOMPARE(failure, QStringLiteral("not_logged_in"));
        QVERIFY(!account.session());
        for (const QString &key : {AccountKeys::accessToken(), AccountKeys::refreshToken(),
                                   AccountKeys::accessExpiresAt()})
            QVERIFY(!rig.secrets.contains(key));
        QCOMPARE(TunnelConfig::policyAccessToken(), QString());
        // Both the wiped session and the one the late refresh brought are ended on the server.
        const auto logouts = rig.sim.journalFor(QStringLiteral("/v1/auth/logout"));
        QCOMPARE(logouts.size(), 2);
        // The first logout carries the refresh token held at sign-out, the second a different one,
        // from the late answer.
        QVERIFY(logouts[0].body.contains(original.toUtf8()));
        QVERIFY(!logouts[1].body.contains(original.toUtf8()));
        // The fetch that set off the refresh must not be sent with the late token.
        QVERIFY(rig.sim.journalFor(QStringLiteral("/v1/me")).isEmpty());
        QVERIFY(rig.sim.state().sessionsOf(rig.accountId).isEmpty());
    }
};

// Runs the tests with an event loop but no GUI, so no display is needed.
QTEST_GUILESS_MAIN(TestAccountAccess)
#include "tst_account_access.moc"
