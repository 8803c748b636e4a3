/*
 * Tests how BrandProvider fetches, caches and drops the brand of a signed-in account, against the
 * rig's simulated server. attachAccount() is the entry point: it reads the account's current
 * state, starts a fetch for a new session without waiting for it, and returns to the built-in
 * brand once the account is signed out. The provider does not learn of a sign-in or sign-out by
 * itself here, so the tests call attachAccount() again after each. hydrate() covers the start of a
 * run, when only the preferences are at hand.
 */
#include "account/brand_provider.h"
#include "net/network_http_client.h"
#include "sim_fault.h"

#include "account_rig.h"

#include <QSignalSpy>

class TestBrandProvider final : public QObject
{
    Q_OBJECT

    static int brandRequests(const AccountRig &rig)
    {
        return int(rig.requests().count(QStringLiteral("GET /v1/me/branding")));
    }

private slots:
    void initTestCase() { QVERIFY2(StubCore().isLoaded(), qPrintable(StubCore().loadError())); }

    void partnerBrandIsFetchedCachedAndDroppedAtSignOut()
    {
        AccountRig rig;
        AccountProvider &account = rig.signedIn();
        rig.sim.usePartnerBrand(true);
        BrandProvider brands(rig.prefs);
        QSignalSpy changed(&brands, &BrandProvider::changed);

        brands.attachAccount(account);
        QTRY_VERIFY(brands.brand().isPartner());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(brands.brand().name, QStringLiteral("Meridian Secure"));
        QCOMPARE(brands.brand().accent, quint32(0xFF2979FF));
        QVERIFY(brands.brand().logoUrl.endsWith(u"/v1/public/brand/logo.svg"));
        QVERIFY(brandOf(&brands) == brands.brand());
        QVERIFY(brandOf(nullptr) == RuntimeBrand()); // a screen without a brand holder
        // The newest journal entry is the brand request only as long as nothing else is sent after
        // the attach.
        const SimJournalEntry request = rig.sim.journal().constLast();
        QCOMPARE(request.header("Authorization"),
                 "Bearer " + account.session()->accessToken.toUtf8());

        // If the cache entry is missing, the parser gets empty text and throws, so the test cannot
        // pass by accident.
        const RuntimeBrand cached = RuntimeBrand::fromCache(nlohmann::ordered_json::parse(
            rig.prefs.string(BrandProvider::cacheKey).value_or(QString()).toStdString()));
        QVERIFY(cached == brands.brand());

        // The next run shows the cached brand before any fetch.
        BrandProvider nextRun(rig.prefs);
        // This provider is never attached to an account, so its brand can come only from the
        // preferences.
        nextRun.hydrate();
        QVERIFY(nextRun.brand() == brands.brand());

        awaitTask(account.logout());
        brands.attachAccount(account);
        QVERIFY(brands.brand() == RuntimeBrand());
        QCOMPARE(changed.count(), 2);
        QVERIFY(!rig.prefs.contains(BrandProvider::cacheKey));
        brands.attachAccount(account); // already built-in: nothing to tell
        QCOMPARE(changed.count(), 2);
    }

    void ownBrandEqualsTheBuiltInOneAndIsNotCached()
    {
        AccountRig rig;
        AccountProvider &account = rig.signedIn();
        BrandProvider brands(rig.prefs);
        QSignalSpy changed(&brands, &BrandProvider::changed);
        awaitTask(brands.refresh()); // no service yet: nothing sent
        QCOMPARE(brandRequests(rig), 0);
        brands.attachAccount(account);
        // QTRY_VERIFY tests its condition at once, so attachAccount() must already report a
        // running fetch when it returns. Otherwise the count below would be read too early.
        QTRY_VERIFY(!brands.refreshing());
        QCOMPARE(brandRequests(rig), 1);
        QCOMPARE(changed.count(), 0);
        QVERIFY(!rig.prefs.contains(BrandProvider::cacheKey));
    }

    void refreshIsSingleFlight()
    {
        AccountRig rig;
        AccountProvider &account = rig.signedIn();
        SimFault slow;
        slow.kind = SimFault::Kind::SlowHead;
        slow.path = QStringLiteral("/v1/me/branding");
        // The delay keeps the first fetch open while the second attach and the explicit refresh()
        // arrive. Both have to join it or do nothing, which leaves one request.
        slow.delayMs = 150;
        rig.sim.addFault(slow);
        BrandProvider brands(rig.prefs);
        brands.attachAccount(account);
        brands.attachAccount(account);
        awaitTask(brands.refresh());
        QTRY_VERIFY(!brands.refreshing());
        rig.drain();
        QCOMPARE(brandRequests(rig), 1);
    }

    // The account holder notifies many times around a sign-in; the brand is fetched once per
    // signed-in session, and again only after a failure or a new sign-in.
    void fetchedOncePerSignIn()
    {
        AccountRig rig;
        AccountProvider &account = rig.signedIn();
        BrandProvider brands(rig.prefs);
        // Each round waits for the fetch to end, so the single-flight guard cannot explain the
        // count of 1; the provider has to remember that this session was already served.
        for (int i = 0; i < 4; ++i) {
            brands.attachAccount(account);
            QTRY_VERIFY(!brands.refreshing());
        }
        QCOMPARE(brandRequests(rig), 1);

        awaitTask(account.logout());
        // Lets the provider see the signed-out state before the next sign-in.
        brands.attachAccount(account);
        SimFault broken;
        broken.kind = SimFault::Kind::Status;
        broken.status = 503;
        broken.path = QStringLiteral("/v1/me/branding");
        // The fault is used up by one request. After the journal is cleared, the first attach gets
        // the 503, the second succeeds and the third sends nothing, which makes 2.
        broken.times = 1;
        rig.sim.addFault(broken);
        QVERIFY(awaitTask(
            account.login(AccountRig::email(), QStringLiteral("en"), AccountRig::password())));
        rig.sim.clearJournal();
        brands.attachAccount(account); // fails
        QTRY_VERIFY(!brands.refreshing());
        brands.attachAccount(account); // tried again
        QTRY_VERIFY(!brands.refreshing());
        brands.attachAccount(account);
        QTRY_VERIFY(!brands.refreshing());
        QCOMPARE(brandRequests(rig), 2);
    }

    void failuresKeepTheLastKnownBrand()
    {
        AccountRig rig;
        AccountProvider &account = rig.signedIn();
        rig.sim.usePartnerBrand(true);
        BrandProvider brands(rig.prefs);
        brands.attachAccount(account);
        QTRY_VERIFY(brands.brand().isPartner());
        // The brand can be set before the fetch is marked as finished. Without this wait,
        // refresh() below could meet the running fetch and never reach the fault.
        QTRY_VERIFY(!brands.refreshing());

        SimFault broken;
        broken.kind = SimFault::Kind::Status;
        broken.status = 503;
        broken.path = QStringLiteral("/v1/me/branding");
        rig.sim.addFault(broken);
        // Cleared so that the count of 1 below belongs to the failed refresh alone.
        rig.console.clear();
        awaitTask(brands.refresh());
        QVERIFY(brands.brand().isPartner());
        QCOMPARE(rig.console.size(), 1);
        QVERIFY2(rig.console[0].startsWith(u"brand: refresh failed, keeping last known: ") &&
                     rig.console[0].contains(u"http_503"),
                 qPrintable(rig.console[0]));
    }

    // The first text fails in the parser; the second parses but has the wrong shape. Both end the
    // same way: the entry is removed, one console line is written, and no change is signalled
    // because the built-in brand was in use all along.
    void unreadableCacheIsRemoved_data()
    {
        QTest::addColumn<QString>("cache");
        QTest::newRow("not json") << "{brand";
        QTest::newRow("not an object") << "[1,2]";
    }

    void unreadableCacheIsRemoved()
    {
        QFETCH(QString, cache);
        AccountRig rig;
        QVERIFY(rig.prefs.setString(BrandProvider::cacheKey, cache));
        BrandProvider brands(rig.prefs);
        QSignalSpy changed(&brands, &BrandProvider::changed);
        brands.hydrate();
        QVERIFY(brands.brand() == RuntimeBrand());
        QVERIFY(!rig.prefs.contains(BrandProvider::cacheKey));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(rig.console.size(), 1);
        QVERIFY(rig.console[0].startsWith(u"brand: dropping unreadable cache: "));
    }

    void aLateAnswerAfterSignOutIsDropped()
    {
        AccountRig rig;
        AccountProvider &account = rig.signedIn();
        rig.sim.usePartnerBrand(true);
        SimFault slow;
        slow.kind = SimFault::Kind::SlowHead;
        slow.path = QStringLiteral("/v1/me/branding");
        // The delay has to outlast the logout, so that the partner brand arrives when the session
        // it was asked for is gone. It must then be neither shown nor cached.
        slow.delayMs = 150;
        rig.sim.addFault(slow);
        BrandProvider brands(rig.prefs);
        brands.attachAccount(account);
        awaitTask(account.logout());
        brands.attachAccount(account);
        QTRY_VERIFY(!brands.refreshing());
        QVERIFY(brands.brand() == RuntimeBrand());
        QVERIFY(!rig.prefs.contains(BrandProvider::cacheKey));
    }
};

QTEST_GUILESS_MAIN(TestBrandProvider)
#include "tst_brand_provider.moc"
