#include "policy_rig.h"

#include "support/string_list.h"

#include <QRegularExpression>
#include <QSignalSpy>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

QStringList values(const QList<PersonalRule> &rules)
{
    QStringList out;
    for (const PersonalRule &r : rules)
        out.append(r.domain);
    return out;
}

Json overlayJson(const char *text)
{
    return Json::parse(text);
}

// A holder of a signed-in, server-backed account whose cached configuration is `config`.
PolicyProvider &signedInWithConfig(PolicyRig &rig, const char *config)
{
    PolicyProvider &p = rig.make();
    rig.account.signIn(u"acct-1"_s);
    rig.account.pref = Json::object();
    rig.account.config = overlayJson(config);
    p.attachAccount(&rig.account);
    PolicyRig::settle();
    return p;
}

} // namespace

// The personal rules and lists of the policy holder, where they are kept, and what happens to
// them when an account signs in or out.
class TestPolicyProvider final : public QObject
{
    Q_OBJECT

private slots:
    // ------------------------------------------------------------ rule edits, device-backed

    void addNormalisesTypesAndRefuses()
    {
        PolicyRig rig;
        PolicyProvider &p = rig.make();
        QSignalSpy spy(&p, &PolicyProvider::changed);

        QCOMPARE(awaitTask(p.addPersonalRule(u"  Example.COM "_s, u"bypass"_s, QString())),
                 std::nullopt);
        QCOMPARE(awaitTask(p.addPersonalRule(u"10.0.0.0/8"_s, u"tunnel"_s, QString())),
                 std::nullopt);
        QCOMPARE(awaitTask(p.addPersonalRule(u"   "_s, u"bypass"_s, QString())),
                 std::optional(u"domain_required"_s));
        QCOMPARE(awaitTask(p.addPersonalRule(u"EXAMPLE.com"_s, u"block"_s, QString())),
                 std::optional(u"duplicate"_s));
        // The same value in another list is accepted; with another verdict it is a conflict.
        QCOMPARE(awaitTask(p.addPersonalRule(u"example.com"_s, u"tunnel"_s, u"Work"_s)),
                 std::nullopt);
        QCOMPARE(p.personal(), (QList<PersonalRule>{
                                   {u"example.com"_s, u"bypass"_s, u"domain_suffix"_s, {}},
                                   {u"10.0.0.0/8"_s, u"tunnel"_s, u"ip_cidr"_s, {}},
                                   {u"example.com"_s, u"tunnel"_s, u"domain_suffix"_s, u"Work"_s},
                               }));
        QCOMPARE(p.conflictingValues(), QSet<QString>{u"example.com"_s});
        QCOMPARE(values(p.rulesInList(u"Work"_s)), strings({"example.com"}));
        QCOMPARE(spy.count(), 3); // refusals change nothing and do not notify

        // Kept on the device, the list name remembered, the owner left unstamped (no account).
        QCOMPARE(rig.storedDeviceRules(), p.personal());
        QCOMPARE(rig.prefs.stringList(u"policy_user_lists"_s), std::optional(strings({"Work"})));
        QCOMPARE(DevicePolicyScope::readOwner(rig.prefs), std::nullopt);
        // Mirrored in tunnel-all: the bypass domain leaves the tunnel.
        QCOMPARE(rig.split.rules().excludedDomains, strings({"example.com"}));
        QVERIFY(rig.split.rules().excludedIPs.isEmpty());
    }

    void deviceSaveFollowsTheMirror()
    {
        PolicyRig rig;
        PolicyProvider &p = rig.make();
        rig.events.clear();
        QCOMPARE(awaitTask(p.addPersonalRule(u"a.test"_s, u"bypass"_s, QString())), std::nullopt);
        const qsizetype pushed = rig.events.indexOf(u"push"_s);
        const qsizetype saved = rig.events.indexOf(u"write policy_personal_rules_v1"_s);
        QVERIFY2(pushed >= 0 && saved > pushed, qPrintable(rig.events.join(u", "_s)));
    }

    void replaceKeepsThePositionAndRefuses()
    {
        PolicyRig rig;
        PolicyProvider &p = rig.make();
        for (const char *v : {"a.test", "b.test", "c.test"})
            QCOMPARE(awaitTask(p.addPersonalRule(QString::fromUtf8(v), u"bypass"_s, QString())),
                     std::nullopt);
        const PersonalRule b = p.personal().at(1);

        QCOMPARE(awaitTask(p.replacePersonalRule(b, u" "_s, u"bypass"_s, QString())),
                 std::optional(u"domain_required"_s));
        QCOMPARE(awaitTask(p.replacePersonalRule(rule("zzz.test", "bypass"), u"x.test"_s,
                                                 u"bypass"_s, QString())),
                 std::optional(u"not_found"_s));
        QCOMPARE(awaitTask(p.replacePersonalRule(b, u"C.test"_s, u"bypass"_s, QString())),
                 std::optional(u"duplicate"_s));
        // Its own value in its own list is no duplicate.
        QCOMPARE(awaitTask(p.replacePersonalRule(b, u"b.test"_s, u"tunnel"_s, QString())),
                 std::nullopt);
        QCOMPARE(
            awaitTask(p.replacePersonalRule(p.personal().at(1), u"1.2.3.4"_s, u"block"_s, u"L"_s)),
            std::nullopt);
        QCOMPARE(p.personal().at(1),
                 (PersonalRule{u"1.2.3.4"_s, u"block"_s, u"ip_cidr"_s, u"L"_s}));
        QCOMPARE(values(p.personal()), strings({"a.test", "1.2.3.4", "c.test"}));
        QCOMPARE(p.userLists(), (QStringList{QString(), u"L"_s}));
    }

    void conflictsLeaveOutTheRuleBeingEdited()
    {
        PolicyRig rig;
        PolicyProvider &p = rig.make();
        QCOMPARE(awaitTask(p.addPersonalRule(u"x.test"_s, u"tunnel"_s, QString())), std::nullopt);
        const PersonalRule edited = p.personal().first();

        // Moving the rule into list "L" as a bypass rule: its own old entry is no conflict.
        QVERIFY(p.conflictsWith(u" X.test "_s, u"bypass"_s, u"L"_s, edited).isEmpty());
        // A new rule with that value and verdict in "L" does conflict with it.
        QCOMPARE(p.conflictsWith(u" X.test "_s, u"bypass"_s, u"L"_s), QList<PersonalRule>{edited});

        QCOMPARE(awaitTask(p.addPersonalRule(u"x.test"_s, u"tunnel"_s, u"M"_s)), std::nullopt);
        QCOMPARE(values(p.conflictsWith(u"x.test"_s, u"bypass"_s, u"L"_s, edited)),
                 strings({"x.test"}));
        QCOMPARE(p.conflictsWith(u"x.test"_s, u"bypass"_s, u"L"_s, edited).first().list, u"M"_s);
        // Same verdict, or the same list, is no conflict.
        QVERIFY(p.conflictsWith(u"x.test"_s, u"tunnel"_s, u"L"_s).isEmpty());
        QVERIFY(p.conflictsWith(u"x.test"_s, u"bypass"_s, u"M"_s, edited).isEmpty());
    }

    void removeRunsEvenWhenNothingMatched()
    {
        PolicyRig rig;
        PolicyProvider &p = rig.make();
        QCOMPARE(awaitTask(p.addPersonalRule(u"a.test"_s, u"bypass"_s, QString())), std::nullopt);
        QCOMPARE(awaitTask(p.addPersonalRule(u"a.test"_s, u"bypass"_s, u"L"_s)), std::nullopt);
        QSignalSpy spy(&p, &PolicyProvider::changed);
        rig.events.clear();
        awaitTask(p.removePersonalRule(u"A.test"_s, QString())); // exact value only
        QCOMPARE(spy.count(), 1);
        QVERIFY(rig.events.contains(u"write policy_personal_rules_v1"_s));
        awaitTask(p.removePersonalRule(u"a.test"_s, QString()));
        QCOMPARE(p.personal(), (QList<PersonalRule>{rule("a.test", "bypass", "L")}));
        QVERIFY(rig.split.rules().excludedDomains.contains(u"a.test"_s)); // still wanted by "L"
    }

    void lists()
    {
        PolicyRig rig;
        PolicyProvider &p = rig.make();
        QCOMPARE(p.userLists(), QStringList{QString()});
        QCOMPARE(awaitTask(p.createList(u"  Work "_s)), std::nullopt);
        QCOMPARE(awaitTask(p.createList(u"work"_s)), std::optional(u"duplicate"_s));
        QCOMPARE(awaitTask(p.createList(u" "_s)), std::optional(u"name_required"_s));
        QCOMPARE(awaitTask(p.createList(u"Alpha"_s)), std::nullopt);
        QCOMPARE(p.userLists(), (QStringList{QString(), u"Alpha"_s, u"Work"_s}));
        QCOMPARE(rig.prefs.stringList(u"policy_user_lists"_s),
                 std::optional(strings({"Alpha", "Work"})));

        QCOMPARE(awaitTask(p.addPersonalRule(u"w.test"_s, u"tunnel"_s, u"Work"_s)), std::nullopt);
        QCOMPARE(awaitTask(p.renameList(QString(), u"X"_s)), std::optional(u"default_list"_s));
        QCOMPARE(awaitTask(p.renameList(u"Work"_s, u"  "_s)), std::optional(u"name_required"_s));
        QCOMPARE(awaitTask(p.renameList(u"Work"_s, u"WORK"_s)), std::optional(u"duplicate"_s));
        QCOMPARE(awaitTask(p.renameList(u"Work"_s, u"alpha"_s)), std::optional(u"duplicate"_s));
        QSignalSpy spy(&p, &PolicyProvider::changed);
        QCOMPARE(awaitTask(p.renameList(u"Work"_s, u"Work"_s)), std::nullopt);
        QCOMPARE(spy.count(), 0);
        QCOMPARE(awaitTask(p.renameList(u"Work"_s, u" Job "_s)), std::nullopt);
        QCOMPARE(p.personal(), (QList<PersonalRule>{rule("w.test", "tunnel", "Job")}));
        QCOMPARE(p.userLists(), (QStringList{QString(), u"Alpha"_s, u"Job"_s}));
        QCOMPARE(rig.storedDeviceRules(), p.personal());

        awaitTask(p.deleteList(QString()));
        awaitTask(p.deleteList(u"Job"_s));
        QVERIFY(p.personal().isEmpty());
        QCOMPARE(rig.prefs.stringList(u"policy_user_lists"_s), std::optional(strings({"Alpha"})));
    }

    void deviceLoadSkipsUnreadableRules()
    {
        PolicyRig rig;
        QVERIFY(rig.prefs.setStringList(u"policy_personal_rules_v1"_s,
                                        {rule("a.test", "bypass").toJson(), u"{broken"_s,
                                         rule("1.2.3.4", "tunnel", "L").toJson()}));
        QVERIFY(rig.prefs.setStringList(u"policy_user_lists"_s, strings({"Empty"})));
        PolicyProvider &p = rig.make();
        QCOMPARE(values(p.personal()), strings({"a.test", "1.2.3.4"}));
        QCOMPARE(p.userLists(), (QStringList{QString(), u"Empty"_s, u"L"_s}));
    }

    void workNobodyWaitsForLogsItsFailure()
    {
        PolicyRig rig;
        rig.storeDeviceRules({rule("a.test", "bypass")});
        rig.prefs.store.failingKeys = {u"split_mode"_s};
        QTest::ignoreMessage(
            QtWarningMsg,
            QRegularExpression(u"^\\[async\\] \\[policy\\] mirror to the split tunnel failed: "_s));
        PolicyProvider &p = rig.make();
        QCOMPARE(values(p.personal()), strings({"a.test"}));
        // An edit awaits its mirror, so the same failure reaches its caller instead.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 awaitTask(p.addPersonalRule(u"b.test"_s, u"bypass"_s, QString())));
    }

    // ------------------------------------------------------------ absorption of split entries

    void absorptionKeepsStoredRulesAndStampsNobody()
    {
        PolicyRig rig;
        rig.storeDeviceRules({rule("kept.test", "tunnel", "L"), rule("dup.test", "tunnel")});
        QVERIFY(rig.prefs.setStringList(u"split_excluded_domains"_s,
                                        strings({" ", "legacy.test", "dup.test", "legacy.test"})));
        QVERIFY(rig.prefs.setStringList(u"split_excluded_ips"_s, strings({"10.0.0.0/8"})));
        PolicyProvider &p = rig.make();

        QCOMPARE(p.personal(), (QList<PersonalRule>{
                                   rule("kept.test", "tunnel", "L"),
                                   rule("dup.test", "tunnel"),
                                   rule("legacy.test", "bypass"),
                                   {u"10.0.0.0/8"_s, u"bypass"_s, u"ip_cidr"_s, {}},
                               }));
        QCOMPARE(rig.storedDeviceRules(), p.personal());
        // Nobody was known when it was saved: any first account may claim it.
        QCOMPARE(DevicePolicyScope::readOwner(rig.prefs), std::optional(QString()));
    }

    void absorptionKeepsAnExistingStamp()
    {
        PolicyRig rig;
        DevicePolicyScope::writeOwner(rig.prefs, u"acct-1"_s);
        QVERIFY(rig.prefs.setStringList(u"split_excluded_domains"_s, strings({"legacy.test"})));
        rig.make();
        QCOMPARE(DevicePolicyScope::readOwner(rig.prefs), std::optional(u"acct-1"_s));
    }

    void mirroredEntriesAreNotTakenBack_data()
    {
        QTest::addColumn<QString>("mode");
        // A bypass rule of tunnel-all and a tunnel rule of direct-all are both mirrored into the
        // lists; either was deleted on another device since the last run.
        QTest::newRow("tunnel_all") << u"tunnel_all"_s;
        QTest::newRow("direct_all") << u"direct_all"_s;
    }
    void mirroredEntriesAreNotTakenBack()
    {
        QFETCH(QString, mode);
        PolicyRig rig;
        DevicePolicyScope::writeOwner(rig.prefs, u"acct-1"_s);
        QVERIFY(rig.prefs.setString(u"split_mode"_s, mode));
        QVERIFY(rig.prefs.setStringList(u"split_excluded_domains"_s,
                                        strings({"gone.test", "legacy.test"})));
        QVERIFY(rig.prefs.setStringList(u"split_mirrored_domains_v1"_s, strings({"gone.test"})));
        QVERIFY(rig.prefs.setStringList(u"split_excluded_ips"_s, strings({"9.9.9.9/32"})));
        QVERIFY(rig.prefs.setStringList(u"split_mirrored_ips_v1"_s, strings({"9.9.9.9/32"})));
        rig.account.signIn(u"acct-1"_s);
        rig.account.pref = Json{{"overlay", Json::array()}, {"routing_mode", mode.toStdString()}};
        PolicyProvider &p = rig.make();
        p.attachAccount(&rig.account);
        PolicyRig::settle();

        // Only the entry nobody mirrored is taken over; the deleted rule stays deleted.
        QCOMPARE(p.personal(), (QList<PersonalRule>{rule("legacy.test", "bypass")}));
        QCOMPARE(rig.account.saves.size(), qsizetype(1));
        QCOMPARE(
            QString::fromStdString(rig.account.saves.first().first.dump()),
            uR"([{"type":"domain_suffix","value":"legacy.test","action":"bypass","category":"custom"}])"_s);
        QVERIFY(!rig.split.rules().excludedDomains.contains(u"gone.test"_s));
        QVERIFY(rig.split.rules().excludedIPs.isEmpty());
    }

    // ------------------------------------------------------------ account-backed

    void accountBackedLoadAndFallback()
    {
        PolicyRig rig;
        rig.storeDeviceRules({rule("device.test", "bypass")});
        PolicyProvider &p = rig.make();
        // Signed in, but with the account id not known yet: no reconciliation interferes.
        rig.account.session = true;
        rig.account.pref = overlayJson(R"({"override_profile":"","disabled":false,
            "overlay":[{"type":"domain_suffix","value":"acct.test","action":"tunnel","category":"custom:W"}],
            "routing_mode":"direct_all"})");
        p.attachAccount(&rig.account);
        QVERIFY(p.serverBacked());
        awaitTask(p.loadPersonal());
        QCOMPARE(p.personal(), (QList<PersonalRule>{rule("acct.test", "tunnel", "W")}));
        QCOMPARE(p.routingMode(), u"direct_all"_s);

        // An overlay that is not a list, or a failed request, falls back to the device rules.
        rig.account.pref = overlayJson(R"({"overlay":{"x":1}})");
        awaitTask(p.loadPersonal());
        QCOMPARE(values(p.personal()), strings({"device.test"}));
        // So does an account that keeps no overlay at all: that is not an empty rule set.
        rig.account.pref = overlayJson(R"({"overlay":null,"routing_mode":"tunnel_all"})");
        awaitTask(p.loadPersonal());
        QCOMPARE(values(p.personal()), strings({"device.test"}));
        QCOMPARE(p.routingMode(), u"direct_all"_s);
        rig.account.fetchFails = true;
        awaitTask(p.loadPersonal());
        QCOMPARE(values(p.personal()), strings({"device.test"}));
        QCOMPARE(p.routingMode(), u"direct_all"_s); // left as it was
        PolicyRig::settle();
    }

    void accountBackedSaveMirrorsThenUploads()
    {
        PolicyRig rig;
        PolicyProvider &p = rig.make();
        rig.account.signIn(u"acct-1"_s);
        rig.account.pref = Json::object();
        p.attachAccount(&rig.account);
        PolicyRig::settle();
        rig.account.calls.clear();

        QCOMPARE(awaitTask(p.addPersonalRule(u"1.2.3.4"_s, u"bypass"_s, u"L"_s)), std::nullopt);
        QCOMPARE(rig.account.calls, strings({"push", "save"}));
        QCOMPARE(rig.account.saves.size(), qsizetype(1));
        QCOMPARE(
            QString::fromStdString(rig.account.saves.last().first.dump()),
            uR"([{"type":"ip_cidr","value":"1.2.3.4/32","action":"bypass","category":"custom:L"}])"_s);
        QCOMPARE(rig.account.saves.last().second, QString()); // no own mode: none sent
        QCOMPARE(rig.split.rules().excludedIPs, strings({"1.2.3.4/32"}));
        // The device store is not the rules' home while signed in; the mirror stamps the owner.
        QVERIFY(rig.storedDeviceRules().isEmpty());
        QCOMPARE(DevicePolicyScope::readOwner(rig.prefs), std::optional(u"acct-1"_s));

        awaitTask(p.setRoutingMode(u"direct_all"_s));
        QCOMPARE(rig.account.saves.last().second, u"direct_all"_s);
    }

    void failuresReachTheCaller()
    {
        PolicyRig rig;
        PolicyProvider &p = rig.make();
        rig.account.signIn(u"acct-1"_s);
        rig.account.pref = Json::object();
        p.attachAccount(&rig.account);
        PolicyRig::settle();
        rig.account.saveFails = true;

        // The edit stays in memory and in the split tunnel; the caller sees the failure.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 awaitTask(p.addPersonalRule(u"a.test"_s, u"bypass"_s, QString())));
        QCOMPARE(values(p.personal()), strings({"a.test"}));
        QVERIFY(rig.split.rules().excludedDomains.contains(u"a.test"_s));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, awaitTask(p.setRoutingMode(u"direct_all"_s)));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, awaitTask(p.deleteList(u"none"_s)));

        // A failed device write reaches the caller too.
        PolicyRig device;
        PolicyProvider &d = device.make();
        device.prefs.store.failingKeys = {u"policy_personal_rules_v1"_s};
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 awaitTask(d.addPersonalRule(u"a.test"_s, u"bypass"_s, QString())));
    }

    void accountWritesKeepTheNewestState()
    {
        PolicyRig rig;
        // Cached before any edit.
        PolicyProvider &p = signedInWithConfig(rig, R"({"policy_overlay":[]})");

        // The first write has read what to send ([a]) and is held before it lands.
        SharedOutcome<void> firstLands;
        rig.account.putGates = {firstLands};
        auto first = p.addPersonalRule(u"a.test"_s, u"bypass"_s, QString());
        QTRY_COMPARE(rig.account.reads, 1);
        // A notification of the account meanwhile does not bring the cached overlay back.
        p.attachAccount(&rig.account);
        QCOMPARE(values(p.personal()), strings({"a.test"}));
        auto second = p.addPersonalRule(u"b.test"_s, u"tunnel"_s, QString());
        QTest::qWait(20); // a second write in flight now would land before the first
        firstLands.setValue();
        QCOMPARE(awaitTask(std::move(first)), std::nullopt);
        QCOMPARE(awaitTask(std::move(second)), std::nullopt);
        PolicyRig::settle();

        // The last write carries both edits, and the account holds them.
        QCOMPARE(
            QString::fromStdString(rig.account.saves.last().first.dump()),
            uR"([{"type":"domain_suffix","value":"a.test","action":"bypass","category":"custom"},{"type":"domain_suffix","value":"b.test","action":"tunnel","category":"custom"}])"_s);
        QVERIFY(rig.account.pref->at("overlay") == rig.account.saves.last().first);
        // The configuration cached before the writes still holds the old overlay: it changes
        // nothing. A newer one is adopted.
        p.attachAccount(&rig.account);
        QCOMPARE(values(p.personal()), strings({"a.test", "b.test"}));
        rig.account.config =
            overlayJson(R"({"policy_overlay":[{"value":"c.test","action":"block"}]})");
        p.attachAccount(&rig.account);
        QCOMPARE(values(p.personal()), strings({"c.test"}));
    }

    void aConfigurationAskedForBeforeAWriteLandedDoesNotUndoIt()
    {
        PolicyRig rig;
        PolicyProvider &p =
            signedInWithConfig(rig, R"({"policy_overlay":[{"value":"x.test","action":"bypass"}]})");
        p.attachAccount(&rig.account); // the configuration's overlay is adopted once signed in
        QCOMPARE(values(p.personal()), strings({"x.test"}));

        // A configuration request starts while the write is on its way, and its answer, read
        // before the write landed, comes after it.
        rig.account.requestsInFlight = 1;
        QCOMPARE(awaitTask(p.addPersonalRule(u"a.test"_s, u"bypass"_s, QString())), std::nullopt);
        rig.account.requestsInFlight = 0;
        rig.account.config = overlayJson(
            R"({"policy_overlay":[{"value":"x.test","action":"bypass"}],"policy_routing_mode":""})");
        p.attachAccount(&rig.account);
        QCOMPARE(values(p.personal()), strings({"x.test", "a.test"}));

        // An answer to a request started after the write is the account's word.
        rig.account.config =
            overlayJson(R"({"policy_overlay":[{"value":"c.test","action":"block"}]})");
        p.attachAccount(&rig.account);
        QCOMPARE(values(p.personal()), strings({"c.test"}));
    }

    // ------------------------------------------------------------ sign-in and sign-out

    void reconciliation_data()
    {
        QTest::addColumn<std::optional<QString>>("stamp");
        QTest::addColumn<QStringList>("rules");
        QTest::addColumn<bool>("deviceRulesLeft");
        QTest::addColumn<int>("uploads");
        // Claimable: the device rules whose values the account lacks are appended and uploaded.
        QTest::newRow("stamped by nobody")
            << std::optional(QString()) << strings({"acct.test", "dev.test"}) << false << 1;
        QTest::newRow("stamped by this account")
            << std::optional(u"acct-1"_s) << strings({"acct.test", "dev.test"}) << false << 1;
        // Not claimable: everything on the device is wiped before the account's rules load.
        QTest::newRow("stamped by another account")
            << std::optional(u"acct-2"_s) << strings({"acct.test"}) << false << 0;
        QTest::newRow("no stamp") << std::optional<QString>() << strings({"acct.test"}) << false
                                  << 0;
    }
    void reconciliation()
    {
        QFETCH(std::optional<QString>, stamp);
        PolicyRig rig;
        rig.storeDeviceRules({rule("acct.test", "bypass"), rule("dev.test", "tunnel")});
        if (stamp)
            DevicePolicyScope::writeOwner(rig.prefs, *stamp);
        QVERIFY(rig.prefs.setString(u"policy_category_overrides_v1"_s, uR"({"ads":true})"_s));
        QVERIFY(rig.prefs.setString(u"split_mode"_s, u"direct_all"_s));
        PolicyProvider &p = rig.make();
        rig.account.signIn(u"acct-1"_s);
        rig.account.pref = overlayJson(
            R"({"overlay":[{"type":"domain_suffix","value":"acct.test","action":"tunnel","category":"custom"}]})");

        p.attachAccount(&rig.account);
        PolicyRig::settle();
        QTEST(values(p.personal()), "rules");
        QTEST(int(rig.account.saves.size()), "uploads");
        QTEST(rig.prefs.contains(u"policy_personal_rules_v1"_s), "deviceRulesLeft");
        QCOMPARE(DevicePolicyScope::readOwner(rig.prefs), std::optional(u"acct-1"_s));
        const bool claimable = DevicePolicyScope::claimableBy(stamp, u"acct-1"_s);
        // The category switches and the split mode belong to the device data.
        QCOMPARE(rig.prefs.contains(u"policy_category_overrides_v1"_s), claimable);
        QCOMPARE(rig.split.rules().mode, claimable ? u"direct_all"_s : u"tunnel_all"_s);

        // A later change of the account holder does not reconcile again.
        const qsizetype fetches = rig.account.calls.count(u"fetch"_s);
        p.attachAccount(&rig.account);
        PolicyRig::settle();
        QCOMPARE(rig.account.calls.count(u"fetch"_s), fetches);
    }

    void reconcilingKnownValuesUploadsNothing()
    {
        PolicyRig rig;
        rig.storeDeviceRules({rule("acct.test", "block", "Other")});
        DevicePolicyScope::writeOwner(rig.prefs, QString());
        PolicyProvider &p = rig.make();
        rig.account.signIn(u"acct-1"_s);
        rig.account.pref = overlayJson(R"({"overlay":[{"value":"acct.test","action":"tunnel"}]})");
        p.attachAccount(&rig.account);
        PolicyRig::settle();
        QCOMPARE(p.personal(), (QList<PersonalRule>{rule("acct.test", "tunnel")}));
        QVERIFY(rig.account.saves.isEmpty());
        QVERIFY(rig.prefs.contains(u"policy_personal_rules_v1"_s));
    }

    void failedUploadKeepsTheDeviceRules()
    {
        PolicyRig rig;
        rig.storeDeviceRules({rule("dev.test", "bypass")});
        DevicePolicyScope::writeOwner(rig.prefs, QString());
        PolicyProvider &p = rig.make();
        rig.account.signIn(u"acct-1"_s);
        rig.account.pref = Json::object();
        rig.account.saveFails = true;
        p.attachAccount(&rig.account);
        PolicyRig::settle();
        QCOMPARE(values(p.personal()), strings({"dev.test"}));
        QCOMPARE(rig.storedDeviceRules(), (QList<PersonalRule>{rule("dev.test", "bypass")}));
    }

    void aHolderGoneDuringTheReconciliationDoesNothingMore()
    {
        PolicyRig rig;
        rig.storeDeviceRules({rule("dev.test", "bypass")});
        DevicePolicyScope::writeOwner(rig.prefs, QString());
        PolicyProvider &p = rig.make();
        rig.account.signIn(u"acct-1"_s);
        rig.account.pref = Json::object();
        p.attachAccount(&rig.account); // the reconciliation waits for the account's rules
        rig.policy.reset();
        PolicyRig::settle();
        QCOMPARE(DevicePolicyScope::readOwner(rig.prefs), std::optional(QString()));
        QCOMPARE(rig.storedDeviceRules(), (QList<PersonalRule>{rule("dev.test", "bypass")}));
        QVERIFY(rig.account.saves.isEmpty());
    }

    void legacySplitEntriesSurviveTheFirstSignIn()
    {
        // An older version left only split-tunnel entries, with no policy data and no stamp.
        PolicyRig rig;
        QVERIFY(rig.prefs.setStringList(u"split_excluded_domains"_s, strings({"legacy.test"})));
        QVERIFY(rig.prefs.setStringList(u"split_excluded_ips"_s, strings({"192.168.0.0/16"})));
        rig.account.signIn(u"acct-1"_s);
        rig.account.pref = overlayJson(R"({"overlay":[{"value":"acct.test","action":"tunnel"}]})");
        PolicyProvider &p = rig.make();
        p.attachAccount(&rig.account);
        PolicyRig::settle();

        QCOMPARE(values(p.personal()), strings({"acct.test", "legacy.test", "192.168.0.0/16"}));
        QCOMPARE(rig.account.saves.size(), qsizetype(1));
        QCOMPARE(int(rig.account.saves.first().first.size()), 3);
        QCOMPARE(rig.split.rules().excludedDomains, strings({"legacy.test"}));
        QCOMPARE(rig.split.rules().excludedIPs, strings({"192.168.0.0/16"}));
        QVERIFY(!rig.prefs.contains(u"policy_personal_rules_v1"_s));
    }

    void ownerNotYetKnownPostponesTheReconciliation()
    {
        PolicyRig rig;
        PolicyProvider &p = rig.make();
        rig.account.session = true;
        rig.account.pref = Json::object();
        p.attachAccount(&rig.account);
        PolicyRig::settle();
        QVERIFY(rig.account.calls.isEmpty());

        // The account id arrives with the cached configuration.
        rig.account.config = overlayJson(R"({"account_id":"acct-9"})");
        p.attachAccount(&rig.account);
        PolicyRig::settle();
        QCOMPARE(rig.account.calls.count(u"fetch"_s), 1);
        QCOMPARE(DevicePolicyScope::readOwner(rig.prefs), std::optional(u"acct-9"_s));
    }

    void signOutWipesTheDevicePolicyData()
    {
        PolicyRig rig;
        PolicyProvider &p = rig.make();
        rig.account.signIn(u"acct-1"_s);
        rig.account.pref = overlayJson(
            R"({"overlay":[{"value":"a.test","action":"bypass","category":"custom:L"}],"routing_mode":"direct_all"})");
        p.attachAccount(&rig.account);
        PolicyRig::settle();
        QVERIFY(rig.prefs.setString(u"policy_category_overrides_v1"_s, uR"({"ads":true})"_s));
        QCOMPARE(awaitTask(p.createList(u"Keep"_s)), std::nullopt);
        QVERIFY(!rig.storedPolicyKeys().isEmpty());

        rig.account.session = false;
        p.attachAccount(&rig.account);
        PolicyRig::settle();
        QCOMPARE(rig.storedPolicyKeys(), QStringList());
        QVERIFY(p.personal().isEmpty());
        QCOMPARE(p.userLists(), QStringList{QString()});
        QCOMPARE(rig.split.rules(), SplitTunnelRules{});
        QCOMPARE(p.routingMode(), u"tunnel_all"_s);
        QCOMPARE(rig.pushes.last(), (std::pair<QStringList, QStringList>{}));

        // Signing in again, with any account, reconciles again.
        rig.account.signIn(u"acct-2"_s);
        p.attachAccount(&rig.account);
        PolicyRig::settle();
        QCOMPARE(DevicePolicyScope::readOwner(rig.prefs), std::optional(u"acct-2"_s));
    }

    void syncFromTheAccountConfiguration()
    {
        PolicyRig rig;
        PolicyProvider &p = rig.make();
        rig.account.signIn(u"acct-1"_s);
        rig.account.pref = overlayJson(R"({"overlay":[{"value":"a.test","action":"bypass"}]})");
        p.attachAccount(&rig.account);
        PolicyRig::settle();
        QSignalSpy spy(&p, &PolicyProvider::changed);
        rig.account.calls.clear();

        // No overlay: nothing happens.
        rig.account.config = overlayJson(R"({"policy_routing_mode":"direct_all"})");
        p.attachAccount(&rig.account);
        QCOMPARE(spy.count(), 0);

        // The same rules (types aside) and an empty mode: nothing happens either.
        rig.account.config = overlayJson(
            R"({"policy_overlay":[{"type":"ip_cidr","value":"a.test","action":"bypass"}],"policy_routing_mode":""})");
        p.attachAccount(&rig.account);
        QCOMPARE(spy.count(), 0);

        rig.account.config = overlayJson(R"({"policy_overlay":[
            {"value":"b.test","action":"tunnel","category":"custom:W"}],"policy_routing_mode":"direct_all"})");
        p.attachAccount(&rig.account);
        PolicyRig::settle();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(p.personal(), (QList<PersonalRule>{rule("b.test", "tunnel", "W")}));
        QCOMPARE(p.routingMode(), u"direct_all"_s);
        QCOMPARE(rig.split.rules().excludedDomains, strings({"b.test"})); // direct-all exception
        QVERIFY(!rig.account.calls.contains(u"save"_s)); // the account already holds it

        // An empty mode in the configuration keeps the own mode.
        rig.account.config = overlayJson(R"({"policy_overlay":[],"policy_routing_mode":""})");
        p.attachAccount(&rig.account);
        PolicyRig::settle();
        QVERIFY(p.personal().isEmpty());
        QCOMPARE(p.routingMode(), u"direct_all"_s);
    }
};

QTEST_GUILESS_MAIN(TestPolicyProvider)
#include "tst_policy_provider.moc"
