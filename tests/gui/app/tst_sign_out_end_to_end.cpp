#include "support/app_scope_rig.h"

#include "account/account_config_binder_state.h"
#include "account/perform_sign_out.h"
#include "routing/device_policy_scope.h"
#include "sim_fault.h"
#include "support/account_traces.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {
const QString kPrivateDomain = QStringLiteral("private-a.test");

// The configuration of the last tunnel start the stand-in core saw.
QJsonObject lastStart(StubCore &core)
{
    QJsonObject config;
    for (const auto &entry : core.journal()) {
        const QJsonObject call = entry.toObject();
        const QString name = call.value(QStringLiteral("export")).toString();
        if (name != u"TavrinStartTunnel" && name != u"TavrinStartDesktopVPN")
            continue;
        const QString text = call.value(QStringLiteral("args")).toArray().at(0).toString();
        config = QJsonDocument::fromJson(text.toUtf8()).object();
    }
    return config;
}

SimFault unauthorized(const char *method, const char *path)
{
    SimFault f;
    f.kind = SimFault::Kind::Unauthorized;
    f.method = method;
    f.path = QString::fromUtf8(path);
    return f;
}

// The configuration binder of the main screen, without the screen.
struct Binder
{
    explicit Binder(AppScopeRig &rig)
        : state(rig.scope().account(), rig.scope().tunnel(), &rig.lifecycle, rig.latency,
                AccountConfigBinderTimings{}, rig.clock)
    {
        state.initState();
        state.didChangeDependencies();
    }
    ~Binder() { state.dispose(); }
    Q_DISABLE_COPY_MOVE(Binder)

    AccountConfigBinderState state;
};

// Signed in through the account holder; false when the sign-in failed.
bool signIn(AppScopeRig &rig, const QString &email)
{
    rig.sim.addEmailAccount(email, AppScopeRig::password());
    return awaitTask(
        rig.loadedAccount().login(email, QStringLiteral("en"), AppScopeRig::password()));
}

// Connected with the account's configuration, which the binder hands to the tunnel holder.
bool connectWithAccountConfig(AppScopeRig &rig)
{
    TunnelProvider &tunnel = rig.scope().tunnel();
    {
        Binder binder(rig);
        if (!QTest::qWaitFor([&] { return tunnel.activeConfig().has_value(); }, 5000))
            return false;
    }
    awaitTask(tunnel.connect());
    return tunnel.state() == TunnelState::connected;
}
} // namespace

// Every way out of an account, through the holders as the running application links them:
// nothing of the account stays in the tunnel, the split tunnel, the stores or the next account.
class TstSignOutEndToEnd final : public QObject
{
    Q_OBJECT

private slots:
    void aConfirmedRejectionTearsDownLikeTheUsersSignOut()
    {
        AppScopeRig rig;
        QVERIFY(rig.started);
        QVERIFY(signIn(rig, AppScopeRig::email()));
        AccountProvider &account = rig.scope().account();
        TunnelProvider &tunnel = rig.scope().tunnel();
        QVERIFY(connectWithAccountConfig(rig));
        rig.core.clearJournal();
        // A refresh still running would take the first fault and answer "updated" for both.
        QTRY_VERIFY(!account.configRefreshInFlight());
        rig.drain();

        // Both the token and its refresh are refused, twice and far enough apart to count.
        rig.sim.addFault(unauthorized("GET", "/v1/me/config"));
        rig.sim.addFault(unauthorized("POST", "/v1/auth/refresh"));
        const QDateTime start = rig.clock.now();
        QCOMPARE(awaitTask(account.refreshConfig()).outcome, RefreshOutcome::failed);
        QVERIFY(account.session());
        QCOMPARE(tunnel.state(), TunnelState::connected);
        rig.clock.set(start.addSecs(95));
        QCOMPARE(awaitTask(account.refreshConfig()).outcome, RefreshOutcome::authExpired);

        QVERIFY(!account.session());
        QCOMPARE(tunnel.state(), TunnelState::disconnected);
        QCOMPARE(rig.core.journal(QStringLiteral("TavrinStopTunnel")).size(), 1);
        QVERIFY(tunnel.configs().isEmpty());
        QCOMPARE(accountTraces(rig.prefs, rig.secrets).join(u','), QString());
        QVERIFY(rig.log.matching(QStringLiteral("[auth_expired] "))
                    .contains(QStringLiteral("[auth_expired] done")));
        rig.drain();
    }

    void aShownBinderDoesNotBringTheAccountBack_data()
    {
        QTest::addColumn<bool>("deleteAccount");
        QTest::newRow("sign-out") << false;
        QTest::newRow("account deletion") << true;
    }

    // The tear-down resets the tunnel holder while the signed-in screens, and so the binder, are
    // still up: its notification must not store the leaving account's configurations again.
    void aShownBinderDoesNotBringTheAccountBack()
    {
        QFETCH(bool, deleteAccount);
        AppScopeRig rig;
        QVERIFY(rig.started);
        QVERIFY(signIn(rig, AppScopeRig::email()));
        AccountProvider &account = rig.scope().account();
        TunnelProvider &tunnel = rig.scope().tunnel();
        Binder binder(rig);
        QVERIFY(QTest::qWaitFor([&] { return tunnel.activeConfig().has_value(); }, 5000));
        awaitTask(tunnel.connect());
        QCOMPARE(tunnel.state(), TunnelState::connected);
        QTRY_VERIFY(!account.configRefreshInFlight());
        rig.drain();

        if (deleteAccount)
            awaitTask(performAccountDeletion(account, tunnel));
        else
            awaitTask(performSignOut(account, tunnel));
        rig.drain();

        QVERIFY(!account.session());
        QVERIFY(tunnel.configs().isEmpty());
        QCOMPARE(accountTraces(rig.prefs, rig.secrets).join(u','), QString());
    }

    void theNextAccountGetsNothingOfTheLast_data()
    {
        QTest::addColumn<bool>("deleteAccount");
        QTest::newRow("sign-out") << false;
        QTest::newRow("account deletion") << true;
    }

    void theNextAccountGetsNothingOfTheLast()
    {
        QFETCH(bool, deleteAccount);
        AppScopeRig rig;
        QVERIFY(rig.started);
        const QString first =
            rig.sim.addEmailAccount(AppScopeRig::email(), AppScopeRig::password());
        // The first account's routing from an earlier run: a private rule mirrored into the split
        // tunnel and "all direct". The policy view is never opened while it is signed in.
        QVERIFY(rig.prefs.setString(QStringLiteral("split_mode"), QStringLiteral("direct_all")));
        QVERIFY(
            rig.prefs.setStringList(QStringLiteral("split_excluded_domains"), {kPrivateDomain}));
        QVERIFY(
            rig.prefs.setStringList(QStringLiteral("split_mirrored_domains_v1"), {kPrivateDomain}));
        DevicePolicyScope::writeOwner(rig.prefs, first);

        AccountProvider &account = rig.loadedAccount();
        QVERIFY(awaitTask(
            account.login(AppScopeRig::email(), QStringLiteral("en"), AppScopeRig::password())));
        QVERIFY(connectWithAccountConfig(rig));
        QCOMPARE(lastStart(rig.core).value(QStringLiteral("split_tunnel_mode")).toString(),
                 QStringLiteral("direct_all"));

        if (deleteAccount)
            awaitTask(performAccountDeletion(account, rig.scope().tunnel()));
        else
            awaitTask(performSignOut(account, rig.scope().tunnel()));
        QVERIFY(!account.session());

        QVERIFY(signIn(rig, QStringLiteral("bea@example.test")));
        rig.core.clearJournal();
        QVERIFY(connectWithAccountConfig(rig));
        const QJsonObject started = lastStart(rig.core);
        QCOMPARE(started.value(QStringLiteral("split_tunnel_mode")).toString(),
                 QStringLiteral("tunnel_all"));
        QCOMPARE(started.value(QStringLiteral("split_tunnel_domains")).toArray(), QJsonArray());

        rig.sim.clearJournal();
        PolicyProvider &policy = rig.scope().policy();
        rig.drain();
        for (const PersonalRule &rule : policy.personal())
            QVERIFY2(rule.domain != kPrivateDomain, "the first account's rule reached the next");
        for (const SimJournalEntry &entry : rig.sim.journalFor(QStringLiteral("/v1/me/policy")))
            QVERIFY2(!entry.body.contains(kPrivateDomain.toUtf8()), entry.body.constData());
        awaitTask(rig.scope().tunnel().disconnect());
    }
};

QTEST_MAIN(TstSignOutEndToEnd)
#include "tst_sign_out_end_to_end.moc"
