/*
 * Drives the account provider against a simulated control plane and reduces the result of an
 * operation to a short word that a table can hold. run() starts the operation by name, outcomeOf()
 * waits for its task and names the value, and describe() names the exception if one comes out
 * instead. The table test puts operations through three situations, a failing request, no session
 * and no server address. The later tests look closer at the location tree, the stored selection
 * and filter, the subscription and the policy overlay, mostly by reading the simulator's journal.
 * A test that needs a provider builds its own AccountRig, so sessions and faults do not pass from
 * one to the next.
 */
#include "account/account_state_error.h"
#include "sim_fault.h"

#include "account/account_keys.h"
#include "account_rig.h"
#include "support/string_list.h"

#include <QSignalSpy>

namespace {
// Names an exception by its type. Account state and auth errors are told by their code, an
// ApiException by its message, so the same words in a table row can stand for either kind.
QString describe(std::exception_ptr error)
{
    try {
        // Rethrowing is the way to get the type back out of an exception_ptr. The pointer must not
        // be null, which holds for the one caller because it passes std::current_exception() from
        // inside a handler.
        std::rethrow_exception(error);
    } catch (const AccountStateError &e) {
        return u"throws:" + e.code();
    } catch (const ApiException &e) {
        return u"throws:" + e.message();
    } catch (const AuthException &e) {
        return u"throws:" + e.code();
    } catch (...) {
        // Catches what the three handlers above do not know, so that a row fails on a readable
        // comparison instead of an exception leaving the test.
        return QStringLiteral("throws:other");
    }
}

// Waits for the task and turns its value into a word. The kind of value is picked at compile time
// from T, mostly by the members it has, so a new operation that returns a list or an optional
// needs no branch of its own.
template<typename T>
QString outcomeOf(QCoro::Task<T> task)
{
    // The wait has to be inside the try, since an error in the operation comes out of awaitTask()
    // and not out of the call that made the task.
    try {
        // A void task has no value to keep in a variable, so it gets its own branch, and "done"
        // says no more than that it ended without throwing.
        if constexpr (std::is_void_v<T>) {
            awaitTask(std::move(task));
            return QStringLiteral("done");
        } else {
            const T value = awaitTask(std::move(task));
            // A usage report counts as empty when its quota is -1 and its series and plan are
            // empty. Its period is added to the word, so run()'s request for "30d" must give
            // "empty report 30d", and an answer that lost the period would not match.
            if constexpr (std::is_same_v<T, bool>)
                return value ? QStringLiteral("true") : QStringLiteral("false");
            else if constexpr (std::is_same_v<T, UsageReport>)
                return value.quotaRemaining == -1 && value.series.isEmpty() && value.plan.isEmpty()
                           ? u"empty report " + value.period
                           : QStringLiteral("report");
            else if constexpr (requires { value.has_value(); })
                return value.has_value() ? QStringLiteral("value") : QStringLiteral("none");
            else if constexpr (requires { value.isEmpty(); })
                return value.isEmpty() ? QStringLiteral("empty") : QStringLiteral("value");
            else
                return QStringLiteral("value");
        }
    } catch (...) {
        return describe(std::current_exception());
    }
}

// Calls the operation with fixed arguments and waits for it before returning. The names must match
// the first column of the table exactly. A name without a branch gives "unknown operation", which
// no row expects, so a forgotten branch shows up as a failure.
QString run(AccountProvider &a, const QString &op)
{
    if (op == u"attachEmail")
        return outcomeOf(
            a.attachEmail(QStringLiteral("b@example.test"), QStringLiteral("pw 123456")));
    if (op == u"detachEmail")
        return outcomeOf(a.detachEmail());
    if (op == u"attachPassphrase")
        return outcomeOf(a.attachPassphrase());
    if (op == u"detachPassphrase")
        return outcomeOf(a.detachPassphrase());
    if (op == u"listDevices")
        return outcomeOf(a.listDevices());
    if (op == u"deleteDevice")
        return outcomeOf(a.deleteDevice(QStringLiteral("dev_1")));
    if (op == u"listSessions")
        return outcomeOf(a.listSessions());
    if (op == u"revokeSession")
        return outcomeOf(a.revokeSession(QStringLiteral("ses_1")));
    if (op == u"getUsage")
        return outcomeOf(a.getUsage(QStringLiteral("30d")));
    if (op == u"getUsageByNode")
        return outcomeOf(a.getUsageByNode(QStringLiteral("30d")));
    if (op == u"listPayments")
        return outcomeOf(a.listPayments());
    if (op == u"redeemPromo")
        return outcomeOf(a.redeemPromo(QStringLiteral("WELCOME")));
    if (op == u"previewReferral")
        return outcomeOf(a.previewReferral(QStringLiteral("FRIEND")));
    if (op == u"getReferrals")
        return outcomeOf(a.getReferrals());
    if (op == u"redeemReferral")
        return outcomeOf(a.redeemReferral(QStringLiteral("FRIEND")));
    if (op == u"resendVerification")
        return outcomeOf(a.resendVerification(QStringLiteral("b@example.test")));
    if (op == u"createTelegramLink")
        return outcomeOf(a.createTelegramLink());
    if (op == u"telegramStatus")
        return outcomeOf(a.telegramStatus());
    if (op == u"deleteAccount")
        return outcomeOf(a.deleteAccount());
    if (op == u"fetchPolicyPref")
        return outcomeOf(a.fetchPolicyPref());
    if (op == u"savePolicyOverlay")
        return outcomeOf(a.savePolicyOverlay(nlohmann::ordered_json::array()));
    if (op == u"getSubscription")
        return outcomeOf(a.getSubscription());
    // The true asks for a new fetch. Without it a tree cached since sign-in could answer, and the
    // request that the test wants to fail would not be sent.
    if (op == u"ensureLocations")
        return outcomeOf(a.ensureLocations(true));
    return QStringLiteral("unknown operation");
}
} // namespace

// Qt Test runs the private slots as tests, and a slot whose name ends in _data fills the table for
// the slot it is named after, which then runs once per row.
class TestAccountOperations final : public QObject
{
    Q_OBJECT

private slots:
    // Runs before the tests. When it fails, Qt Test does not go on to them, so a core that did not
    // load is reported once with its own error text.
    void initTestCase() { QVERIFY2(StubCore().isLoaded(), qPrintable(StubCore().loadError())); }

    // Each operation without a server address, without a session, and when its request fails.
    void signedOutAndFailureAnswers_data()
    {
        // The values streamed in by row() below must follow the order of these columns.
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("noClient");
        QTest::addColumn<QString>("noSession");
        QTest::addColumn<QString>("failure");
        // These are the exact texts that describe() builds. The last one ends after the colon and
        // the space because the injected failure has an empty body.
        const QString missing = QStringLiteral("throws:server_url_missing");
        const QString notLoggedIn = QStringLiteral("throws:not_logged_in");
        const QString notAuth = QStringLiteral("throws:not_authenticated");
        const QString http500 = QStringLiteral("throws:HTTP 500: ");
        const auto row = [](const char *op, const char *route, const QString &noClient,
                            const QString &noSession, const QString &failure) {
            QTest::newRow(op) << QString::fromUtf8(op) << QString::fromUtf8(route) << noClient
                              << noSession << failure;
        };
        row("attachEmail", "/v1/me/auth/email", missing, notLoggedIn, http500);
        row("detachEmail", "/v1/me/auth/email", missing, notLoggedIn, http500);
        row("attachPassphrase", "/v1/me/auth/passphrase", missing, notLoggedIn, http500);
        row("detachPassphrase", "/v1/me/auth/passphrase", missing, notLoggedIn, http500);
        row("deleteAccount", "/v1/me", missing, notLoggedIn, http500);
        // Signed out, the device list is empty, but a failed request throws. listSessions below
        // differs here and answers an empty list even then.
        row("listDevices", "/v1/me/devices", QStringLiteral("empty"), QStringLiteral("empty"),
            http500);
        // False in all three situations, so the caller learns that nothing was deleted but not
        // why.
        row("deleteDevice", "/v1/me/devices/{id}", QStringLiteral("false"), QStringLiteral("false"),
            QStringLiteral("false"));
        row("revokeSession", "/v1/me/sessions/{id}", QStringLiteral("false"),
            QStringLiteral("false"), QStringLiteral("false"));
        row("listSessions", "/v1/me/sessions", QStringLiteral("empty"), QStringLiteral("empty"),
            QStringLiteral("empty"));
        row("getUsage", "/v1/me/usage", QStringLiteral("empty report 30d"),
            QStringLiteral("empty report 30d"), QStringLiteral("empty report 30d"));
        row("getUsageByNode", "/v1/me/usage/by-node", QStringLiteral("empty"),
            QStringLiteral("empty"), QStringLiteral("empty"));
        row("listPayments", "/v1/me/billing/payments", QStringLiteral("empty"),
            QStringLiteral("empty"), QStringLiteral("empty"));
        row("getReferrals", "/v1/me/referrals", QStringLiteral("none"), QStringLiteral("none"),
            QStringLiteral("none"));
        row("telegramStatus", "/v1/me/telegram", QStringLiteral("none"), QStringLiteral("none"),
            QStringLiteral("none"));
        row("getSubscription", "/v1/me/billing/subscription", QStringLiteral("none"),
            QStringLiteral("none"), QStringLiteral("none"));
        // These three throw the same error without an address as without a session, unlike the
        // rows above that tell a missing address apart.
        row("redeemPromo", "/v1/me/promo/redeem", notAuth, notAuth, http500);
        row("redeemReferral", "/v1/me/referral", notAuth, notAuth, http500);
        row("createTelegramLink", "/v1/me/telegram/link", notAuth, notAuth, http500);
        // An unknown code: the preview answers none, and never with the token.
        row("previewReferral", "/v1/referrals/preview/{code}", QStringLiteral("none"),
            QStringLiteral("none"), QStringLiteral("none"));
        // Needs an address but no session: it finishes when signed out, yet without an address it
        // reports not_authenticated and not server_url_missing.
        row("resendVerification", "/v1/auth/resend-verification", notAuth, QStringLiteral("done"),
            http500);
        // Signed out there is no preference to report, while a failed request throws, so a failure
        // cannot be taken for an account without a preference.
        row("fetchPolicyPref", "/v1/me/policy", QStringLiteral("none"), QStringLiteral("none"),
            http500);
        // Saving sends a GET and then a PUT to this one path, so the row does not tell which of
        // the two requests threw.
        row("savePolicyOverlay", "/v1/me/policy", missing, notLoggedIn, http500);
        // The fault is on the public list, which the tree cannot do without. A fault on the
        // account's own list is tolerated, see aFailingOwnListStillGivesThePublicTree.
        row("ensureLocations", "/v1/locations", QStringLiteral("empty"), QStringLiteral("empty"),
            http500);
    }

    void signedOutAndFailureAnswers()
    {
        QFETCH(QString, op);
        QFETCH(QString, route);
        QFETCH(QString, noClient);
        QFETCH(QString, noSession);
        QFETCH(QString, failure);

        {
            // Each situation has a block and a rig of its own, so the fault set here is gone
            // before the next one starts.
            AccountRig rig;
            AccountProvider &account = rig.signedIn();
            SimFault broken;
            broken.kind = SimFault::Kind::Status;
            broken.status = 500;
            broken.body = QByteArray();
            // The table gives routes with placeholders such as {id}, and the fault takes them in
            // that form. It is added after signedIn(), because the sign-in fetches some of the
            // same routes and would meet it.
            broken.path = route;
            rig.sim.addFault(broken);
            QCOMPARE(run(account, op), failure);
            QVERIFY(account.session()); // no failure signs the user out
        }
        {
            AccountRig rig;
            AccountProvider &account = rig.signedIn();
            awaitTask(account.logout());
            // The logout request can still be under way when logout() returns. Draining before the
            // journal is cleared keeps it out of what is checked below.
            rig.drain();
            rig.sim.clearJournal();
            QCOMPARE(run(account, op), noSession);
            rig.drain();
            // Without a session only the unauthenticated operations reach the control plane.
            for (const SimJournalEntry &e : rig.sim.journal())
                QVERIFY2(e.header("Authorization").isEmpty(), qPrintable(e.path));
        }
        {
            AccountRig rig;
            AccountProvider &account = rig.load();
            // An empty address takes the server away, so here the operation has neither a client
            // nor a session.
            awaitTask(account.setServerUrl(QString()));
            rig.sim.clearJournal();
            QCOMPARE(run(account, op), noClient);
            // Gives a request sent in the background the time to show up, otherwise the empty
            // journal would prove little.
            rig.drain();
            QVERIFY(rig.sim.journal().isEmpty());
        }
    }

    // Checks that two callers at once share one fetch, that a later call uses the cache, and that
    // a server's host leads back to its country.
    void locationsAreFetchedOnceForConcurrentCallers()
    {
        AccountRig rig;
        AccountProvider &account = rig.signedIn();
        awaitTask(account.ensureLocations()); // start-up's fetch may be cached already
        rig.sim.clearJournal();
        // QCoro tasks start running when they are created, so both calls are under way before the
        // first one is awaited.
        auto first = account.ensureLocations(true);
        auto second = account.ensureLocations(true);
        const auto a = awaitTask(std::move(first));
        const auto b = awaitTask(std::move(second));
        // One fetch is a pair of requests, the public list and the account's own. Two separate
        // fetches would have left four entries.
        QCOMPARE(rig.requests(), strings({"GET /v1/locations", "GET /v1/me/locations"}));
        QCOMPARE(a.size(), b.size());
        QVERIFY(!a.isEmpty());
        rig.sim.clearJournal();
        QCOMPARE(awaitTask(account.ensureLocations()).size(), a.size()); // cached
        QVERIFY(rig.requests().isEmpty());

        // A reference into a, which stays alive until the end of the test. The lookup below goes
        // through the provider's own tree, so the ids are compared across the two.
        const LocationServer &server = a.first().cities.first().servers.first();
        const auto path = account.lookupLocationPathByHost(server.host);
        QVERIFY(path);
        QCOMPARE(path->server.id, server.id);
        QCOMPARE(path->country.code, a.first().code);
        QVERIFY(!account.lookupLocationPathByHost(QStringLiteral("no.such.host")));
    }

    void aFailingOwnListStillGivesThePublicTree()
    {
        AccountRig rig;
        AccountProvider &account = rig.signedIn();
        SimFault broken;
        broken.kind = SimFault::Kind::Status;
        broken.path = QStringLiteral("/v1/me/locations");
        rig.sim.addFault(broken);
        // The call must not throw, and the tree built from the public list alone is also kept as
        // the provider's current one.
        const auto tree = awaitTask(account.ensureLocations(true));
        QVERIFY(!tree.isEmpty());
        QVERIFY(account.locations().has_value());
    }

    void theWipeForgetsTheTree()
    {
        AccountRig rig;
        AccountProvider &account = rig.signedIn();
        awaitTask(account.ensureLocations(true));
        QVERIFY(account.locations());
        awaitTask(account.logout());
        QVERIFY(!account.locations());
        // Even a forced fetch gives an empty tree once signed out, so the wiped tree does not come
        // back through this call.
        QVERIFY(awaitTask(account.ensureLocations(true)).isEmpty());
    }

    void aSelectionForgetsTheTagAndRefreshesWithItsParameters()
    {
        AccountRig rig;
        AccountProvider &account = rig.signedIn();
        QVERIFY(account.configEtag());
        // The empty city is left out of the query, which is why the check below expects just
        // country=de&entry_country=fi.
        const auto selection = LocationSelection::fromJson(
            nlohmann::ordered_json{{"country", "de"}, {"city", ""}, {"entry_country", "fi"}});
        awaitTask(account.setLocationSelection(selection));
        // Must be checked before drain(), since the refresh brings a new tag. Had the old one been
        // kept, the server could answer "not modified" and leave the configuration of the earlier
        // selection in place.
        QVERIFY(!account.configEtag());
        QVERIFY(!rig.prefs.contains(AccountKeys::configEtag()));
        QVERIFY(rig.prefs.contains(AccountKeys::locationSelection()));
        rig.drain();
        const auto fetches = rig.sim.journalFor(QStringLiteral("/v1/me/config"));
        // One fetch in total relies on signedIn() leaving a journal without the sign-in's own
        // configuration request.
        QCOMPARE(fetches.size(), 1);
        QCOMPARE(fetches[0].query, QStringLiteral("country=de&entry_country=fi"));
        QVERIFY(fetches[0].header("If-None-Match").isEmpty());

        // Automatic is stored as the absence of the key, so going back to it removes the entry.
        awaitTask(account.setLocationSelection(LocationSelection::automatic()));
        QVERIFY(!rig.prefs.contains(AccountKeys::locationSelection()));
        awaitTask(account.logout());
        rig.drain();
        rig.sim.clearJournal();
        awaitTask(account.setLocationSelection(selection)); // signed out: nothing is fetched
        rig.drain();
        QVERIFY(rig.sim.journal().isEmpty());
    }

    // The filter changes the preferences and sends one signal, but no request, neither when it is
    // set nor when it is reset.
    void theExitCountryFilterIsOnlyStored()
    {
        AccountRig rig;
        AccountProvider &account = rig.signedIn();
        QSignalSpy changed(&account, &AccountProvider::changed);
        const auto pref = AutoRoutingPref::fromJson(
            nlohmann::ordered_json{{"mode", "only"}, {"countries", {"de"}}});
        awaitTask(account.setAutoRoutingPref(pref));
        QCOMPARE(changed.count(), 1);
        QVERIFY(rig.prefs.contains(AccountKeys::autoRoutingPref()));
        // A default filter removes the key, in the same way as an automatic selection does.
        awaitTask(account.setAutoRoutingPref(AutoRoutingPref()));
        QVERIFY(!rig.prefs.contains(AccountKeys::autoRoutingPref()));
        rig.drain();
        QVERIFY(rig.sim.journal().isEmpty());
    }

    void aFailedSubscriptionFetchKeepsTheRecord()
    {
        AccountRig rig;
        AccountProvider &account = rig.signedIn();
        rig.sim.seedDemoAccountData(rig.accountId);
        awaitTask(account.refreshSubscription());
        QVERIFY(account.subscription());
        SimFault broken;
        broken.kind = SimFault::Kind::Status;
        broken.status = 503;
        broken.path = QStringLiteral("/v1/me/billing/subscription");
        rig.sim.addFault(broken);
        // The failure neither throws nor clears the record. This differs from getSubscription(),
        // which answers none when its request fails.
        awaitTask(account.refreshSubscription());
        QVERIFY(account.subscription());
    }

    void savePolicyOverlayKeepsTheServersMembers()
    {
        AccountRig rig;
        AccountProvider &account = rig.signedIn();
        // Overlays may have reached the core before the save, so the test counts from here and
        // expects exactly one more.
        const auto pushesBefore =
            rig.core.journal(QStringLiteral("TavrinSetUserPolicyOverlay")).size();
        // The JSON library reads a list of pairs that begin with a string as an object, so this is
        // an array holding one object with type and value.
        const auto overlay =
            nlohmann::ordered_json::array({{{"type", "domain"}, {"value", "example.org"}}});
        awaitTask(account.savePolicyOverlay(overlay, QStringLiteral("smart")));
        const auto puts = rig.sim.journalFor(QStringLiteral("/v1/me/policy"));
        // The policy is read before it is written. The call passes just an overlay and a mode, so
        // the other members of the body have to come from the answer to the GET.
        QCOMPARE(puts.size(), 2);
        QCOMPARE(puts[0].method, QByteArray("GET"));
        QCOMPARE(puts[1].method, QByteArray("PUT"));
        const auto body = nlohmann::ordered_json::parse(puts[1].body.toStdString());
        QStringList keys;
        for (const auto &item : body.items())
            keys.append(QString::fromStdString(item.key()));
        // ordered_json keeps members in the order they came in. The library's plain json type
        // sorts them and would begin with "disabled", so this comparison depends on the type used
        // for parsing.
        QCOMPARE(keys, strings({"override_profile", "disabled", "overlay", "routing_mode"}));
        QCOMPARE(body["overlay"].dump(), overlay.dump());
        QCOMPARE(rig.core.journal(QStringLiteral("TavrinSetUserPolicyOverlay")).size(),
                 pushesBefore + 1);
    }
};

// Gives the tests an application with an event loop but no GUI. The include after it is needed
// because the class with Q_OBJECT is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestAccountOperations)
#include "tst_account_operations.moc"
