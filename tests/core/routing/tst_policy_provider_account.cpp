#include "core/account/account_rig.h"

#include "routing/device_policy_scope.h"
#include "routing/policy_provider.h"
#include "routing/split_tunnel_provider.h"

#include "account/account_policy_adapter.h"
#include "support/string_list.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

// The account holder of the rig; its local wipe removes the device policy data of its store.
AccountProvider &makeAccount(AccountRig &rig)
{
    AccountProviderSeams seams;
    seams.clock = &rig.clock;
    seams.deviceIds = &rig.deviceIds;
    seams.defaultServerUrl = rig.sim.primaryBaseUrl();
    seams.sessionFilePath = rig.dir.path() + u"/session.json"_s;
    seams.makeService = [&rig](const QString &url, const QStringList &fronts) {
        return std::make_shared<AccountService>(url, fronts, rig.clock);
    };
    // No policy seam: the holder clears the device policy keys of its own store.
    seams.timings = rig.timings;
    rig.account =
        std::make_unique<AccountProvider>(rig.sim.frontBaseUrls(), rig.prefs, rig.secrets, seams);
    return *rig.account;
}

QStringList storedPolicyKeys(const PreferenceStore &prefs)
{
    QStringList out;
    for (const QString &key : DevicePolicyScope::keys()) {
        if (prefs.contains(key))
            out.append(key);
    }
    return out;
}

} // namespace

// The account-backed policy holder against the simulated control plane and the stand-in core,
// attached the way the shell attaches it: after creation and on every change of the account.
class TestPolicyProviderAccount final : public QObject
{
    Q_OBJECT

private slots:
    void accountBackedEditsTravelToTheAccountAndTheCore()
    {
        AccountRig rig;
        QVERIFY(rig.started);
        rig.accountId = rig.sim.addEmailAccount(AccountRig::email(), AccountRig::password());
        SimAccount &served = *rig.sim.state().account(rig.accountId);
        served.policy["override_profile"] = "strict";
        served.policy["disabled"] = true;
        served.policy["routing_mode"] = ""; // no own mode: none is sent back
        AccountProvider &account = makeAccount(rig);
        awaitTask(account.load());
        QVERIFY(awaitTask(account.login(AccountRig::email(), u"en"_s, AccountRig::password())));

        QStringList pushes;
        SplitTunnelProvider split(rig.prefs, [&](const QStringList &d, const QStringList &c) {
            pushes.append(d.join(u',') + u'|' + c.join(u','));
        });
        awaitTask(split.loadRules());
        AccountPolicyAdapter adapter(account);
        PolicyProvider policy(rig.prefs);
        policy.attachSplitTunnel(&split);
        awaitTask(policy.loadPersonal());
        policy.attachAccount(&adapter);
        QObject::connect(&account, &AccountProvider::changed, &policy,
                         [&] { policy.attachAccount(&adapter); });
        rig.drain();
        QVERIFY(policy.serverBacked());
        QCOMPARE(DevicePolicyScope::readOwner(rig.prefs), std::optional(rig.accountId));

        rig.sim.clearJournal();
        QCOMPARE(awaitTask(policy.addPersonalRule(u"1.2.3.4"_s, u"bypass"_s, u"Work"_s)),
                 std::nullopt);
        QCOMPARE(rig.requests(), strings({"GET /v1/me/policy", "PUT /v1/me/policy"}));
        QCOMPARE(
            QString::fromUtf8(rig.sim.journal().last().body),
            uR"({"override_profile":"strict","disabled":true,"overlay":[{"type":"ip_cidr","value":"1.2.3.4/32","action":"bypass","category":"custom:Work"}]})"_s);
        QCOMPARE(pushes.last(), u"|1.2.3.4/32"_s);
        // The core holds the overlay with the account's disabled flag.
        const QJsonObject core = rig.core.state();
        QCOMPARE(core.value(u"policy_disabled"_s).toBool(), true);
        QCOMPARE(core.value(u"policy_overlay"_s).toArray().first().toObject().value(u"value"_s),
                 u"1.2.3.4/32"_s);

        rig.sim.clearJournal();
        awaitTask(policy.setRoutingMode(u"direct_all"_s));
        QCOMPARE(QString::fromUtf8(rig.sim.journal().last().body)
                     .endsWith(uR"("routing_mode":"direct_all"})"_s),
                 true);
        QCOMPARE(QString::fromStdString(served.policy.value("routing_mode", Json()).dump()),
                 u"\"direct_all\""_s);

        // A refused save reaches the caller of the edit.
        SimFault refusal;
        refusal.method = "PUT";
        refusal.path = u"/v1/me/policy"_s;
        refusal.status = 500;
        rig.sim.addFault(refusal);
        QVERIFY_THROWS_EXCEPTION(std::exception,
                                 awaitTask(policy.addPersonalRule(u"b.test"_s, u"tunnel"_s, {})));
        rig.sim.clearFaults();

        // A configuration carrying another overlay and mode is adopted without a save.
        served.policy["overlay"] = Json::parse(
            R"([{"type":"domain_suffix","value":"news.test","action":"tunnel","category":"custom"}])");
        served.policy["routing_mode"] = "tunnel_all";
        rig.sim.changeConfig(rig.accountId);
        rig.sim.clearJournal();
        (void)awaitTask(account.refreshConfig());
        rig.drain();
        QCOMPARE(policy.personal(),
                 (QList<PersonalRule>{{u"news.test"_s, u"tunnel"_s, u"domain_suffix"_s, {}}}));
        QCOMPARE(policy.routingMode(), u"tunnel_all"_s);
        QVERIFY(!rig.requests().contains(u"PUT /v1/me/policy"_s));

        // Signing out wipes the device policy data through the account holder and the policy
        // holder alike.
        QVERIFY(rig.prefs.setString(u"policy_category_overrides_v1"_s, uR"({"ads":true})"_s));
        awaitTask(account.logout());
        rig.drain();
        QCOMPARE(storedPolicyKeys(rig.prefs), QStringList());
        QVERIFY(policy.personal().isEmpty());
        QCOMPARE(split.rules(), SplitTunnelRules{});
        QVERIFY(!policy.serverBacked());
        policy.dispose();
    }
};

QTEST_GUILESS_MAIN(TestPolicyProviderAccount)
#include "tst_policy_provider_account.moc"
