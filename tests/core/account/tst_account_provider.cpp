#include "account_rig.h"

#include "account/account_keys.h"

#include <QSignalSpy>

class TestAccountProvider final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(StubCore().isLoaded(), qPrintable(StubCore().loadError())); }

    void emailSignInFetchesRecordThenConfiguration()
    {
        AccountRig rig;
        QVERIFY(rig.started);
        rig.accountId = rig.sim.addEmailAccount(AccountRig::email(), AccountRig::password());
        AccountProvider &account = rig.load();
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
        QVERIFY(changes.size() >= 3);

        const QStringList requests = rig.requests();
        QCOMPARE(requests.value(0), QStringLiteral("POST /v1/auth/login"));
        QCOMPARE(requests.value(1), QStringLiteral("GET /v1/me"));
        const qsizetype config = requests.indexOf(QStringLiteral("GET /v1/me/config"));
        const qsizetype subscription =
            requests.indexOf(QStringLiteral("GET /v1/me/billing/subscription"));
        QVERIFY2(config > 1 && subscription > 1, qPrintable(requests.join(u", ")));
        QCOMPARE(requests.size(), 4);
        QVERIFY(rig.sim.journalFor(QStringLiteral("/v1/me/config"))
                    .first()
                    .header("If-None-Match")
                    .isEmpty());

        // Stored only in the secure store, and handed to the tunnel configuration.
        QCOMPARE(rig.secrets.valueOf(AccountKeys::accessToken()), account.session()->accessToken);
        QCOMPARE(rig.secrets.valueOf(AccountKeys::refreshToken()), account.session()->refreshToken);
        QCOMPARE(TunnelConfig::policyAccessToken(), account.session()->accessToken);
        QVERIFY(rig.secrets.contains(AccountKeys::configCache()));
        QCOMPARE(rig.prefs.string(AccountKeys::configEtag()), account.configEtag());
        QVERIFY(rig.leaks(QStringList{account.session()->accessToken,
                                      account.session()->refreshToken, AccountRig::password()})
                    .isEmpty());
    }

    void startUpWithStoredSessionRevalidatesTheCache()
    {
        QString access, refresh, etag;
        AccountRig rig;
        {
            AccountProvider &first = rig.signedIn();
            access = first.session()->accessToken;
            refresh = first.session()->refreshToken;
            etag = *first.configEtag();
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
        QCOMPARE(report.outcome, RefreshOutcome::updated);
        rig.drain();
        const auto fetches = rig.sim.journalFor(QStringLiteral("/v1/me/config"));
        QCOMPARE(fetches.size(), 1);
        QCOMPARE(QString::fromUtf8(fetches.first().header("If-None-Match")), etag);
        QCOMPARE(fetches.first().status, 304);
        QVERIFY(account.serverConfig());
        QCOMPARE(account.configEtag(), etag);
        QVERIFY(rig.secrets.contains(AccountKeys::configCache()));
        QVERIFY(rig.leaks(QStringList{access, refresh, AccountRig::password()}).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestAccountProvider)
#include "tst_account_provider.moc"
