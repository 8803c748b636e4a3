/*
 * Checks what AccountProvider keeps between runs and how the stored state reacts to faults and to
 * a changed server address. The start-up tests seed the rig's preferences, secure store or session
 * file, set any store fault, and then call rig.load(), which stands for a program start. Seeding
 * has to come first because the provider reads the stores during that call. Afterwards they
 * compare the provider's state with what is left in the stores. Other tests work on a live
 * provider or on the address rule alone. Some also check TunnelConfig, whose published values must
 * follow the account.
 */
#include "account_rig.h"

#include "account/account_keys.h"
#include "account/server_url_rule.h"

#include <QFile>

namespace {

// The QFile closes when it leaves scope, which puts the buffered bytes on disk before rig.load()
// looks for the file. QVERIFY returns from the function it stands in, so this helper has to be
// void.
void writeSessionFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// The three keys make up one stored session. The stop test counts writes with this check, so
// writes to other keys do not use up its allowance.
bool isSessionKey(const QString &key)
{
    return key == AccountKeys::accessToken() || key == AccountKeys::refreshToken() ||
           key == AccountKeys::accessExpiresAt();
}

} // namespace

class TestAccountStorage final : public QObject
{
    Q_OBJECT

private slots:
    // A failure here makes Qt Test skip the test functions, so a stub core that did not load is
    // reported once, with its load error.
    void initTestCase() { QVERIFY2(StubCore().isLoaded(), qPrintable(StubCore().loadError())); }

    // Crosses the place of the old copy with whether the secure store takes writes. The session
    // must load in all four rows. When the writes fail, the old copy is the only lasting one and
    // has to stay.
    void olderSessionCopiesAreTakenOver_data()
    {
        QTest::addColumn<bool>("fromFile");
        QTest::addColumn<bool>("secureWritable");
        QTest::newRow("preferences") << false << true;
        QTest::newRow("session file") << true << true;
        QTest::newRow("preferences, secure write fails") << false << false;
        QTest::newRow("session file, secure write fails") << true << false;
    }
    void olderSessionCopiesAreTakenOver()
    {
        QFETCH(bool, fromFile);
        QFETCH(bool, secureWritable);
        AccountRig rig;
        const QString sessionFile = rig.dir.path() + QStringLiteral("/session.json");
        const QString expires = QStringLiteral("2026-01-01T13:00:00");
        if (fromFile) {
            writeSessionFile(sessionFile, QByteArray("{\"access\":\"old-access\",\"refresh\":"
                                                     "\"old-refresh\",\"expires\":\"") +
                                              expires.toUtf8() + QByteArray("\"}"));
        } else {
            QVERIFY(rig.prefs.setString(AccountKeys::accessToken(), QStringLiteral("old-access")));
            QVERIFY(
                rig.prefs.setString(AccountKeys::refreshToken(), QStringLiteral("old-refresh")));
            QVERIFY(rig.prefs.setString(AccountKeys::accessExpiresAt(), expires));
        }
        // Set before load(), because the move to the secure store happens while loading.
        rig.secrets.unwritable = !secureWritable;

        AccountProvider &account = rig.load();

        QVERIFY(account.session());
        QCOMPARE(account.session()->accessToken, QStringLiteral("old-access"));
        QCOMPARE(account.session()->refreshToken, QStringLiteral("old-refresh"));
        // The text carries no zone, so Qt::ISODate reads it as local time. The comparison holds in
        // any zone as long as the provider parses it the same way.
        QCOMPARE(account.session()->expiresAt, QDateTime::fromString(expires, Qt::ISODate));
        QCOMPARE(TunnelConfig::policyAccessToken(), QStringLiteral("old-access"));
        QCOMPARE(rig.secrets.valueOf(AccountKeys::refreshToken()),
                 secureWritable ? QStringLiteral("old-refresh") : QString());
        // The older copy goes only once the secure store holds the session.
        QCOMPARE(QFile::exists(sessionFile), fromFile && !secureWritable);
        QCOMPARE(rig.prefs.contains(AccountKeys::refreshToken()), !fromFile && !secureWritable);
    }

    // The process stops after `written` of the three session writes of a sign-in or of a token
    // refresh; the next start finds a session that still signs in, or none and no token left.
    void aStopBetweenSessionWritesLeavesItWholeOrAbsent_data()
    {
        QTest::addColumn<bool>("refresh");
        QTest::addColumn<int>("written");
        QTest::addColumn<bool>("kept");
        for (int written : {0, 1, 2, 3})
            QTest::addRow("sign-in, %d written", written) << false << written << (written >= 2);
        // Before the first write the server has already retired the stored refresh token: no
        // order of writes can help there, so those stops begin at one write.
        for (int written : {1, 2, 3})
            QTest::addRow("refresh, %d written", written) << true << written << true;
    }
    void aStopBetweenSessionWritesLeavesItWholeOrAbsent()
    {
        QFETCH(bool, refresh);
        QFETCH(int, written);
        QFETCH(bool, kept);
        AccountRig rig;
        int sessionWrites = 0;
        // Only arms the stop. It is called after signedIn() or load(), so session writes made by
        // those are not counted.
        const auto stopAfter = [&rig, &sessionWrites, written] {
            // Returning true holds the write. The key is tested first, so other keys leave the
            // counter alone. With written = 1, the first session write sees 0 >= 1 and passes, the
            // second sees 1 >= 1 and is held, and the counter stands at 2.
            rig.secrets.holdWrite = [&sessionWrites, written](const QString &key) {
                return isSessionKey(key) && sessionWrites++ >= written;
            };
        };
        if (refresh) {
            AccountProvider &account = rig.signedIn();
            // At the exact expiry time the access token counts as used up, so refreshMe() has to
            // renew it and write the session again.
            rig.clock.set(account.session()->expiresAt);
            stopAfter();
            // Not awaited: a held write keeps the task from finishing until releaseWrites(), so
            // waiting here would hang.
            startDetached(account.refreshMe(), QStringLiteral("test refresh"));
        } else {
            rig.accountId = rig.sim.addEmailAccount(AccountRig::email(), AccountRig::password());
            AccountProvider &account = rig.load();
            stopAfter();
            startDetached(
                account.login(AccountRig::email(), QStringLiteral("en"), AccountRig::password()),
                QStringLiteral("test sign-in"));
        }
        // A held write keeps the next one from being issued, so the counter stops one past the
        // allowance: 1 when none may pass, 3 when two may. With three allowed nothing is held, and
        // it ends at 3 too.
        QTRY_COMPARE(sessionWrites, written < 3 ? written + 1 : 3);
        // Taken before the release, this copy is what a stopped process would leave behind. The
        // release then lets the suspended task finish and store the rest, which restore() undoes
        // later.
        const QHash<QString, QString> left = rig.secrets.snapshot();
        rig.secrets.releaseWrites();
        // The released sign-in goes on to the profile and subscription requests, one after the
        // other: wait long enough between them that none is still in flight when it goes.
        rig.drain(100ms);
        // The first provider goes before the stores are rewound, so it cannot write to them while
        // the second one starts.
        rig.account.reset();

        // A day later, so the stored access token is refreshed with the stored refresh token.
        rig.secrets.restore(left);
        rig.clock.set(rig.clock.now().addDays(1));
        AccountProvider &restarted = rig.load();
        QCOMPARE(restarted.session().has_value(), kept);
        if (kept) {
            // A loaded session does not prove that it works. The access token has expired by now,
            // so this request succeeds only if the stored refresh token is one the server still
            // accepts.
            const MeResponse me = awaitTask(fetchMe(restarted));
            QCOMPARE(me.accountId, rig.accountId);
        } else {
            // Covers session keys present at the stop. After one write that is a lone key, which
            // loading must have removed; after none the loop has nothing to check.
            for (const QString &key : left.keys())
                QVERIFY2(!isSessionKey(key) || !rig.secrets.contains(key), qPrintable(key));
        }
    }

    void unreadableExpiryLastsFifteenMinutes()
    {
        AccountRig rig;
        rig.secrets.put(AccountKeys::accessToken(), QStringLiteral("a"));
        rig.secrets.put(AccountKeys::refreshToken(), QStringLiteral("r"));
        rig.secrets.put(AccountKeys::accessExpiresAt(), QStringLiteral("next tuesday"));
        AccountProvider &account = rig.load();
        // The equality is exact, so the provider has to count the 900 seconds from the rig's
        // clock, not from the system's.
        QCOMPARE(account.session()->expiresAt, rig.clock.now().addSecs(900));
    }

    // A failed read must not end the search for a session. Loading goes on to the preferences,
    // where two tokens without an expiry are enough, and the failure still has to show on the
    // console.
    void unreadableSecureStoreFallsBackToOlderCopies()
    {
        AccountRig rig;
        rig.secrets.unreadable = true;
        QVERIFY(rig.prefs.setString(AccountKeys::accessToken(), QStringLiteral("a")));
        QVERIFY(rig.prefs.setString(AccountKeys::refreshToken(), QStringLiteral("r")));
        AccountProvider &account = rig.load();
        QVERIFY(account.session());
        QVERIFY(rig.console.contains(QStringLiteral(
            "AccountProvider: secure_storage read failed: secure store unavailable")));
    }

    void olderConfigurationCacheMovesOnlyWhenStored_data()
    {
        QTest::addColumn<bool>("secureWritable");
        QTest::newRow("moved") << true;
        QTest::newRow("secure write fails") << false;
    }
    void olderConfigurationCacheMovesOnlyWhenStored()
    {
        QFETCH(bool, secureWritable);
        AccountRig rig;
        QString cached;
        {
            AccountProvider &first = rig.signedIn();
            // The text comes from a real sign-in because loading rejects an unsigned cache, as
            // rejectedOrUndecodableCacheAtStartUp shows.
            cached = rig.secrets.valueOf(AccountKeys::configCache());
            QVERIFY(!cached.isEmpty());
            Q_UNUSED(first);
            rig.account.reset();
        }
        // Recreates the older layout, with the cache in the preferences alone. An empty result
        // from remove() means that it met no error.
        QVERIFY(awaitTask(rig.secrets.remove(AccountKeys::configCache())) == std::nullopt);
        QVERIFY(rig.prefs.setString(AccountKeys::configCache(), cached));
        // The failure is limited to this key, so the move of the cache is tested apart from the
        // session's storage.
        rig.secrets.failingKeys.insert(AccountKeys::configCache());
        if (secureWritable)
            rig.secrets.failingKeys.clear();

        AccountProvider &account = rig.load();
        // The configuration is usable in both rows. They differ in where its text lies: after
        // loading, just one of the two stores has it.
        QVERIFY(account.serverConfig());
        QCOMPARE(rig.prefs.contains(AccountKeys::configCache()), !secureWritable);
        QCOMPARE(rig.secrets.valueOf(AccountKeys::configCache()),
                 secureWritable ? cached : QString());
    }

    // The two rows fail differently. The unsigned object can be read but is refused, so it is
    // deleted together with its entity tag and logged. The array cannot be taken as a
    // configuration at all; it stays stored with its tag, and no rejection is logged.
    void rejectedOrUndecodableCacheAtStartUp_data()
    {
        QTest::addColumn<QString>("cache");
        QTest::addColumn<bool>("kept");
        QTest::newRow("unsigned") << QStringLiteral(R"({"nodes":[],"plan":"pro"})") << false;
        QTest::newRow("not an object") << QStringLiteral("[1,2]") << true;
    }
    void rejectedOrUndecodableCacheAtStartUp()
    {
        QFETCH(QString, cache);
        QFETCH(bool, kept);
        AccountRig rig;
        rig.secrets.put(AccountKeys::configCache(), cache);
        QVERIFY(rig.prefs.setString(AccountKeys::configEtag(), QStringLiteral("\"t1\"")));
        AccountProvider &account = rig.load();
        QVERIFY(!account.serverConfig());
        // The tag is withheld in both rows, even where it stays stored. Sent without a
        // configuration to match, it could bring a "not modified" answer and leave the client with
        // none.
        QVERIFY(!account.configEtag());
        QCOMPARE(rig.secrets.contains(AccountKeys::configCache()), kept);
        QCOMPARE(rig.prefs.contains(AccountKeys::configEtag()), kept);
        QCOMPARE(rig.log.matching(QStringLiteral("config cache rejected: ")).size(), kept ? 0 : 1);
    }

    void loadRestoresTheDefaultServerAddress_data()
    {
        QTest::addColumn<QString>("stored"); // "-" for nothing stored
        QTest::addColumn<bool>("wiped");
        QTest::newRow("first start") << QStringLiteral("-") << false;
        QTest::newRow("default stored") << QString() << false;
        QTest::newRow("another contour") << QStringLiteral("https://other.example/api") << true;
        QTest::newRow("cleared address") << QStringLiteral("") << false;
    }
    void loadRestoresTheDefaultServerAddress()
    {
        QFETCH(QString, stored);
        QFETCH(bool, wiped);
        AccountRig rig;
        const QString defaultUrl = rig.sim.primaryBaseUrl();
        // A null text stands for the simulator's own address, which is known only once the rig
        // exists and so cannot be in the data table.
        if (stored.isNull())
            stored = defaultUrl;
        if (stored != u"-")
            QVERIFY(rig.prefs.setString(AccountKeys::serverUrl(), stored));
        // Session and profile are seeded in each row, so if they are absent after loading, the
        // wipe has removed them.
        rig.secrets.put(AccountKeys::accessToken(), QStringLiteral("a"));
        rig.secrets.put(AccountKeys::refreshToken(), QStringLiteral("r"));
        MeResponse cachedMe;
        cachedMe.accountId = QStringLiteral("acc-1");
        QVERIFY(rig.prefs.setString(AccountKeys::meCache(),
                                    QString::fromStdString(cachedMe.toCacheJson().dump())));

        AccountProvider &account = rig.load();
        QCOMPARE(account.serverUrl(), defaultUrl);
        QCOMPARE(rig.prefs.string(AccountKeys::serverUrl()), defaultUrl);
        QVERIFY(account.service());
        // The order is part of the check: the primary address comes first, then the fronts.
        QCOMPARE(TunnelConfig::controlPlaneUrls(),
                 QStringList{defaultUrl} + rig.sim.frontBaseUrls());
        QCOMPARE(account.session().has_value(), !wiped);
        QCOMPARE(account.me().has_value(), !wiped);
        QCOMPARE(rig.policyClears, wiped ? 1 : 0);
        const QString line = QStringLiteral("contour changed to ") + defaultUrl +
                             QStringLiteral(" — wiping prior control-plane session, me-cache and "
                                            "config cache (tavrin-nq9mq)");
        QCOMPARE(rig.log.contains(line), wiped);
        rig.drain();
    }

    void loadRestoresSelectionAndFilter()
    {
        AccountRig rig;
        QVERIFY(rig.prefs.setString(AccountKeys::locationSelection(),
                                    QStringLiteral(R"({"country":"de","hops":["x"]})")));
        QVERIFY(rig.prefs.setString(AccountKeys::autoRoutingPref(),
                                    QStringLiteral(R"({"mode":"blocklist","countries":["NL"]})")));
        AccountProvider &account = rig.load();
        QCOMPARE(account.locationSelection().country(), QStringLiteral("de"));
        QCOMPARE(account.autoRoutingPref().mode(), AutoExitFilterMode::blocklist);

        // A second rig keeps the two sets of preferences apart. One value is valid JSON with a
        // number in place of text, the other is not complete JSON; both must give the defaults
        // without stopping the load.
        AccountRig broken;
        QVERIFY(broken.prefs.setString(AccountKeys::locationSelection(),
                                       QStringLiteral(R"({"country":5})")));
        QVERIFY(broken.prefs.setString(AccountKeys::autoRoutingPref(), QStringLiteral("[")));
        AccountProvider &fallback = broken.load();
        QVERIFY(fallback.locationSelection().isAuto());
        QVERIFY(fallback.autoRoutingPref().isDefault());
    }

    void serverAddressRule_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("problem"); // "" when accepted
        const auto row = [](const char *name, const QString &url, const char *problem) {
            QTest::newRow(name) << url << QString::fromLatin1(problem);
        };
        row("https", QStringLiteral("https://vpn.example/api"), "");
        row("https, blanks around", QStringLiteral("  https://vpn.example "), "");
        row("cleared", QString(), "");
        row("http on loopback", QStringLiteral("http://127.0.0.1:8080/api"), "");
        row("http on localhost", QStringLiteral("http://localhost:1/api"), "");
        row("http on ::1", QStringLiteral("http://[::1]:9/api"), "");
        row("http elsewhere", QStringLiteral("http://vpn.example/api"), "https");
        row("http on a private address", QStringLiteral("http://10.0.0.1/"), "https");
        // The host merely begins with the loopback address, so the rule has to compare the whole
        // host; a prefix test would accept plain http to another machine.
        row("loopback-looking name", QStringLiteral("http://127.0.0.1.evil.example/"), "https");
        row("no scheme", QStringLiteral("vpn.example/api"), "https");
        row("other scheme", QStringLiteral("ftp://vpn.example/"), "https");
        row("no host", QStringLiteral("https:///api"), "address");
        // Characters that make the address shown differ from the address used.
        row("text-direction override", QString::fromUtf8("https://vpn.example/\u202Eipa/"),
            "hidden");
        row("direction isolate", QString::fromUtf8("https://vpn.example/\u2067api"), "hidden");
        row("right-to-left mark", QString::fromUtf8("https://\u200Fvpn.example/api"), "hidden");
        row("zero-width space", QString::fromUtf8("https://vpn.exa\u200Bmple/api"), "hidden");
        row("control character", QStringLiteral("https://vpn.example/a\x07pi"), "hidden");
        row("line separator", QString::fromUtf8("https://vpn.example/\u2028api"), "hidden");
    }
    void serverAddressRule()
    {
        QFETCH(QString, url);
        QFETCH(QString, problem);
        const bool accepted = problem.isEmpty();
        const std::optional<ServerUrlRule::Problem> found = ServerUrlRule::check(url);
        // Indexed by the enum's value, so the order must match ServerUrlRule::Problem: 0 is
        // hidden, 1 is https, 2 is address.
        const QString kinds[] = {QStringLiteral("hidden"), QStringLiteral("https"),
                                 QStringLiteral("address")};
        QCOMPARE(found ? kinds[int(*found)] : QString(), problem);
        QCOMPARE(!AccountProvider::serverUrlProblem(url).has_value(), accepted);

        AccountRig rig;
        AccountProvider &account = rig.signedIn();
        QSignalSpy changes(&account, &AccountProvider::changed);
        bool refused = false;
        try {
            // A refusal arrives as an exception when the task is awaited. It has to come before
            // any change of state, as the checks below expect the session, both copies of the
            // address and the signal count untouched.
            awaitTask(account.setServerUrl(url));
        } catch (const std::invalid_argument &) {
            refused = true;
        }
        QCOMPARE(refused, !accepted);
        if (refused) {
            QVERIFY(account.session());
            QCOMPARE(account.serverUrl(), rig.sim.primaryBaseUrl());
            QCOMPARE(rig.prefs.string(AccountKeys::serverUrl()), rig.sim.primaryBaseUrl());
            QCOMPARE(changes.size(), 0);
        } else {
            QVERIFY(!account.session());
            QCOMPARE(account.serverUrl(), url.trimmed());
            QCOMPARE(account.service() != nullptr, !url.trimmed().isEmpty());
        }
    }

    void clearingTheServerAddressSignsOut()
    {
        AccountRig rig;
        AccountProvider &account = rig.signedIn();
        QSignalSpy changes(&account, &AccountProvider::changed);
        awaitTask(account.setServerUrl(rig.sim.primaryBaseUrl() + QStringLiteral("  ")));
        QCOMPARE(changes.size(), 0); // the same address after trimming
        QVERIFY(account.session());

        int replacedClears = 0;
        // Takes the place of the rig's own callback, which is why rig.policyClears stays at 0
        // below.
        account.setClearDevicePolicy([&]() -> QCoro::Task<void> {
            ++replacedClears;
            co_return;
        });
        awaitTask(account.setServerUrl(QString()));
        QCOMPARE(replacedClears, 1);
        QCOMPARE(rig.policyClears, 0);
        QVERIFY(!account.session());
        QVERIFY(!account.service());
        QVERIFY(!account.hasServerUrl());
        // string() returns an optional, so this holds only when the key is present with an empty
        // text. A removed key would not compare equal.
        QCOMPARE(rig.prefs.string(AccountKeys::serverUrl()), QString());
        QCOMPARE(TunnelConfig::controlPlaneUrls(), QStringList());
        QCOMPARE(changes.size(), 1);

        QVERIFY(!awaitTask(
            account.login(AccountRig::email(), QStringLiteral("en"), AccountRig::password())));
        QCOMPARE(account.loginError(), QStringLiteral("server_url_missing"));
        QVERIFY(!account.loggingIn());
    }

    void webOrigin_data()
    {
        QTest::addColumn<QString>("url"); // "-" for never set
        QTest::addColumn<QString>("origin");
        // Only a final "/api" is cut off. The next row ends in a slash instead, so its address
        // comes back whole. The default address loses its suffix in the same way.
        QTest::newRow("api suffix")
            << QStringLiteral("https://vpn.example/api") << QStringLiteral("https://vpn.example");
        QTest::newRow("api and slash") << QStringLiteral("https://vpn.example/api/")
                                       << QStringLiteral("https://vpn.example/api/");
        QTest::newRow("never set") << QStringLiteral("-") << QStringLiteral("https://d.example");
    }
    void webOrigin()
    {
        QFETCH(QString, url);
        QFETCH(QString, origin);
        AccountRig rig;
        AccountProviderSeams seams;
        seams.defaultServerUrl = QStringLiteral("https://d.example/api");
        seams.sessionFilePath = rig.dir.path() + QStringLiteral("/session.json");
        seams.deviceIds = &rig.deviceIds;
        // Built directly, not through rig.load(), so that the test can choose the default address.
        // The seams point into the rig, which is declared first and therefore outlives the
        // provider.
        AccountProvider account({}, rig.prefs, rig.secrets, seams);
        if (url != u"-")
            awaitTask(account.setServerUrl(url));
        QCOMPARE(account.webOrigin(), origin);
    }
};

QTEST_GUILESS_MAIN(TestAccountStorage)
#include "tst_account_storage.moc"
