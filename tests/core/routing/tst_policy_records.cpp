/*
 * Checks the routing policy's value types and parsers one at a time, mostly by feeding in literal
 * text and comparing the parsed fields, without a server or a core. Most checks come as a pair of
 * slots: Qt Test calls the one ending in _data first to fill a table, then runs its partner once
 * per row, so the two names and the column types have to stay in step. The order of keys in JSON
 * text is part of several expectations, because whole strings are compared. Only the saved
 * switches and the device key checks touch a preference store, and each of those runs builds its
 * own in-memory one.
 */
#include "platform/preference_store.h"
#include "routing/category_rules_page.h"
#include "routing/device_policy_scope.h"
#include "routing/personal_rule.h"
#include "routing/policy_provider.h"
#include "routing/policy_status.h"

#include "support/await_task.h"
#include "support/memory_preference_store.h"

#include <QTest>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

// The policy records and the pure rules around them: how values are typed and sent, how the
// core's texts are read, and how saved category switches are read back.
class TestPolicyRecords final : public QObject
{
    Q_OBJECT

private slots:
    // The type follows from the value alone, after trimming. A real address must be present: "/24"
    // has a prefix but no address, and "12345" has no dot, so both fall back to domain_suffix, as
    // does the empty value.
    void inferType_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("type");
        QTest::newRow("domain") << u"example.com"_s << u"domain_suffix"_s;
        QTest::newRow("ipv4") << u"10.1.2.3"_s << u"ip_cidr"_s;
        QTest::newRow("ipv4 range") << u"10.0.0.0/8"_s << u"ip_cidr"_s;
        QTest::newRow("ipv6") << u"2001:db8::1"_s << u"ip_cidr"_s;
        QTest::newRow("ipv6 range") << u"2001:db8::/32"_s << u"ip_cidr"_s;
        QTest::newRow("digits without a dot") << u"12345"_s << u"domain_suffix"_s;
        QTest::newRow("blanks around") << u"  1.2.3.4  "_s << u"ip_cidr"_s;
        QTest::newRow("empty") << QString() << u"domain_suffix"_s;
        QTest::newRow("only a prefix") << u"/24"_s << u"domain_suffix"_s;
        QTest::newRow("dotted name with digits") << u"1.example"_s << u"domain_suffix"_s;
    }
    void inferType()
    {
        QFETCH(QString, value);
        QFETCH(QString, type);
        // The leading :: is needed because this slot has the same name as the free function and
        // would hide it.
        QCOMPARE(::inferType(value), type);
    }

    void wireForms_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("wire");
        QTest::addColumn<QString>("category");
        QTest::newRow("bare ipv4")
            << u"1.2.3.4"_s << u"ip_cidr"_s << QString() << u"1.2.3.4/32"_s << u"custom"_s;
        QTest::newRow("bare ipv6") << u"2001:db8::1"_s << u"ip_cidr"_s << u"Work"_s
                                   << u"2001:db8::1/128"_s << u"custom:Work"_s;
        QTest::newRow("range") << u"10.0.0.0/8"_s << u"ip_cidr"_s << QString() << u"10.0.0.0/8"_s
                               << u"custom"_s;
        // The list name is appended to "custom:" as it stands, inner blank included; an empty list
        // name gives plain "custom" without a colon.
        QTest::newRow("domain") << u"a.test"_s << u"domain_suffix"_s << u"x y"_s << u"a.test"_s
                                << u"custom:x y"_s;
        // The suffix comes from the type, not from the look of the value.
        QTest::newRow("address typed as a domain")
            << u"1.2.3.4"_s << u"domain_suffix"_s << QString() << u"1.2.3.4"_s << u"custom"_s;
    }
    void wireForms()
    {
        QFETCH(QString, value);
        QFETCH(QString, type);
        QFETCH(QString, list);
        QFETCH(QString, wire);
        QFETCH(QString, category);
        const PersonalRule rule{value, u"bypass"_s, type, list};
        QCOMPARE(rule.wireValue(), wire);
        QCOMPARE(rule.wireCategoryValue(), category);
        const Json item = rule.toWire();
        // The multi-argument form of arg() replaces all markers in one pass, so a value that
        // itself contained a percent marker would not be expanded again. Comparing the dumped text
        // also fixes the key order type, value, action, category, which the ordered JSON type
        // preserves.
        QCOMPARE(
            QString::fromStdString(item.dump()),
            u"{\"type\":\"%1\",\"value\":\"%2\",\"action\":\"bypass\",\"category\":\"%3\"}"_s.arg(
                type, wire, category));
    }

    // The reverse of the wire category: a missing category, plain "custom", "custom:" with no name
    // and a platform category such as "ads" all give the empty list name, so callers cannot tell
    // these apart from the result.
    void listFromCategory_data()
    {
        QTest::addColumn<std::optional<QString>>("category");
        QTest::addColumn<QString>("list");
        QTest::newRow("none") << std::optional<QString>() << QString();
        QTest::newRow("custom") << std::optional(u"custom"_s) << QString();
        QTest::newRow("named") << std::optional(u"custom:Work"_s) << u"Work"_s;
        // Blanks are dropped both around the whole text and after the colon, and the prefix
        // matches in any letter case, but the name keeps its own case: "  CUSTOM: Home  " gives
        // "Home".
        QTest::newRow("letter case of the prefix")
            << std::optional(u"  CUSTOM: Home  "_s) << u"Home"_s;
        QTest::newRow("platform category") << std::optional(u"ads"_s) << QString();
        QTest::newRow("empty name") << std::optional(u"custom:"_s) << QString();
    }
    void listFromCategory()
    {
        QFETCH(std::optional<QString>, category);
        QFETCH(QString, list);
        QCOMPARE(::listFromCategory(category), list);
    }

    // Two spellings count as direct, "direct_all" and "include". The match is exact, so an
    // upper-case or empty mode is treated as not direct.
    void isDirectAll_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("direct");
        QTest::newRow("direct_all") << u"direct_all"_s << true;
        QTest::newRow("include") << u"include"_s << true;
        QTest::newRow("tunnel_all") << u"tunnel_all"_s << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("letter case counts") << u"DIRECT_ALL"_s << false;
    }
    void isDirectAll()
    {
        QFETCH(QString, mode);
        QFETCH(bool, direct);
        QCOMPARE(::isDirectAll(mode), direct);
    }

    void deviceForm()
    {
        // The fields are given in the order value, action, type, list. With an empty list the
        // device form leaves the list key out entirely, and the value is stored under "domain"
        // even when it is an address.
        const PersonalRule plain{u"a.test"_s, u"tunnel"_s, u"domain_suffix"_s, QString()};
        QCOMPARE(plain.toJson(), u"{\"domain\":\"a.test\",\"action\":\"tunnel\",\"type\":\"domain_"
                                 "suffix\"}"_s);
        const PersonalRule listed{u"1.2.3.4"_s, u"block"_s, u"ip_cidr"_s, u"L"_s};
        QCOMPARE(PersonalRule::fromJson(listed.toJson()), std::optional(listed));
        // Missing fields are filled with defaults, so an empty object still yields a rule, with an
        // empty value and the action bypass. A wrong root or a field of the wrong type yields no
        // rule at all.
        QCOMPARE(
            PersonalRule::fromJson(u"{}"_s),
            std::optional(PersonalRule{QString(), u"bypass"_s, u"domain_suffix"_s, QString()}));
        QCOMPARE(PersonalRule::fromJson(u"[1]"_s), std::nullopt);
        QCOMPARE(PersonalRule::fromJson(u"not json"_s), std::nullopt);
        QCOMPARE(PersonalRule::fromJson(u"{\"domain\":5}"_s), std::nullopt);
    }

    void overlayReadBack()
    {
        // Six entries go in and four come out in the same order: the blank value and the bare text
        // are dropped. The type is taken from the value even where the entry states another, so
        // "::1" becomes ip_cidr and "b.test" becomes domain_suffix. A missing action becomes
        // bypass, while an unknown one such as "odd" is kept.
        const Json overlay = Json::parse(R"([
            {"type":"ip_cidr","value":" 1.2.3.4/32 ","action":"tunnel","category":"custom:Work"},
            {"value":"10.0.0.1","category":"ads"},
            {"type":"domain_suffix","value":"::1","action":"odd"},
            {"value":"   "},
            "text",
            {"type":"IP_CIDR","value":"b.test","action":"block"}
        ])");
        const QList<PersonalRule> rules = parseOverlay(overlay);
        const QList<PersonalRule> expected = {
            {u"1.2.3.4/32"_s, u"tunnel"_s, u"ip_cidr"_s, u"Work"_s},
            {u"10.0.0.1"_s, u"bypass"_s, u"ip_cidr"_s, QString()},
            {u"::1"_s, u"odd"_s, u"ip_cidr"_s, QString()},
            {u"b.test"_s, u"block"_s, u"domain_suffix"_s, QString()},
        };
        QCOMPARE(rules, expected);
        QCOMPARE(
            QString::fromStdString(overlayOf(rules)[0].dump()),
            uR"({"type":"ip_cidr","value":"1.2.3.4/32","action":"tunnel","category":"custom:Work"})"_s);
    }

    // Reading is all or nothing: one field of the wrong type discards the whole status, so even a
    // text with "active":true ends up inactive with the reason parse_error. Missing fields are no
    // error, and the empty object gives defaults with an empty reason.
    void status_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("active");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<qint64>("bundleRev");
        QTest::addColumn<qint64>("ruleCount");
        QTest::addColumn<int>("categories");
        QTest::newRow("full") << uR"({"active":true,"reason":"ok","bundle_rev":7,
            "active_rule_count":42,"categories":[{"code":"ads"},{"code":"social"}]})"_s
                              << true << u"ok"_s << qint64(7) << qint64(42) << 2;
        QTest::newRow("empty object")
            << u"{}"_s << false << QString() << qint64(0) << qint64(0) << 0;
        // The two numbers are read with different strictness. A fractional bundle_rev is cut to a
        // whole number, 12.9 to 12, whereas a fractional active_rule_count of 3.5 fails the whole
        // text.
        QTest::newRow("real bundle_rev is converted")
            << uR"({"active":true,"bundle_rev":12.9})"_s << true << QString() << qint64(12)
            << qint64(0) << 0;
        QTest::newRow("real active_rule_count")
            << uR"({"active":true,"active_rule_count":3.5})"_s << false << u"parse_error"_s
            << qint64(0) << qint64(0) << 0;
        QTest::newRow("ffi_error form")
            << uR"({"active":false,"reason":"ffi_error","categories":[]})"_s << false
            << u"ffi_error"_s << qint64(0) << qint64(0) << 0;
        QTest::newRow("not json") << u"{oops"_s << false << u"parse_error"_s << qint64(0)
                                  << qint64(0) << 0;
        QTest::newRow("an array") << u"[]"_s << false << u"parse_error"_s << qint64(0) << qint64(0)
                                  << 0;
        QTest::newRow("active as text")
            << uR"({"active":"yes"})"_s << false << u"parse_error"_s << qint64(0) << qint64(0) << 0;
        QTest::newRow("category not an object")
            << uR"({"active":true,"categories":["ads"]})"_s << false << u"parse_error"_s
            << qint64(0) << qint64(0) << 0;
        // The strictness reaches into the nested categories: a rule_count of 1.5 in one category
        // fails the entire status rather than skipping that category.
        QTest::newRow("category field of the wrong type")
            << uR"({"active":true,"categories":[{"code":"ads","rule_count":1.5}]})"_s << false
            << u"parse_error"_s << qint64(0) << qint64(0) << 0;
        QTest::newRow("empty text")
            << QString() << false << u"parse_error"_s << qint64(0) << qint64(0) << 0;
    }
    void status()
    {
        QFETCH(QString, text);
        const PolicyStatus s = PolicyStatus::fromJsonText(text);
        QTEST(s.active, "active");
        QTEST(s.reason, "reason");
        QTEST(s.bundleRev, "bundleRev");
        QTEST(s.activeRuleCount, "ruleCount");
        // The cast matches the int column; Qt Test requires the compared type to be the declared
        // column type.
        QTEST(int(s.categories.size()), "categories");
    }

    // The user's switch, when set, wins over the server's in both directions. The shown action is
    // the override if it is not empty, then the default action, then "tunnel".
    void categoryOnRule_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("shown");
        QTest::newRow("defaults") << u"{}"_s << false << u"tunnel"_s;
        QTest::newRow("server enables") << uR"({"server_enabled":true})"_s << true << u"tunnel"_s;
        QTest::newRow("user off beats server on")
            << uR"({"server_enabled":true,"user_override":false})"_s << false << u"tunnel"_s;
        QTest::newRow("user on beats server off")
            << uR"({"server_enabled":false,"user_override":true})"_s << true << u"tunnel"_s;
        QTest::newRow("action override shown")
            << uR"({"default_action":"bypass","action_override":"block"})"_s << false << u"block"_s;
        QTest::newRow("default action shown")
            << uR"({"default_action":"bypass","action_override":""})"_s << false << u"bypass"_s;
    }
    void categoryOnRule()
    {
        QFETCH(QString, json);
        const PolicyCategory c = PolicyCategory::fromJson(Json::parse(json.toStdString()));
        QTEST(c.isOn(), "on");
        QTEST(c.shownAction(), "shown");
    }

    void categoryFields()
    {
        const PolicyStatus s = PolicyStatus::fromJsonText(uR"({"categories":[{"code":"ads",
            "name":"Ads","description":"d","default_action":"block","server_enabled":true,
            "user_override":null,"action_override":"bypass","rule_count":9}]})"_s);
        QCOMPARE(s.categories.size(), qsizetype(1));
        const PolicyCategory &c = s.categories.first();
        QCOMPARE(c.code, u"ads"_s);
        QCOMPARE(c.name, u"Ads"_s);
        QCOMPARE(c.description, u"d"_s);
        QCOMPARE(c.defaultAction, u"block"_s);
        QVERIFY(c.serverEnabled);
        // A JSON null counts as no user choice, which is different from a stored false: false
        // would turn the category off, while null leaves the server's setting in force.
        QCOMPARE(c.userOverride, std::nullopt);
        QCOMPARE(c.ruleCount, qint64(9));
    }

    void rulesPage_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("rules");
        QTest::addColumn<bool>("truncated");
        QTest::addColumn<QString>("reason");
        QString fifty;
        // Builds fifty rule objects, r0.test to r49.test, with a comma before each one except the
        // first so that the text stays valid JSON.
        for (int i = 0; i < 50; ++i)
            fifty += (i ? u","_s : QString()) + u"{\"value\":\"r%1.test\"}"_s.arg(i);
        // Fifty rows out of a total of 120 means more rows exist, so the page reports itself as
        // truncated.
        QTest::newRow("truncated") << uR"({"code":"ads","total":120,"rules":[%1]})"_s.arg(fifty)
                                   << qint64(120) << 50 << true << QString();
        // A total of 0 wins over the rows present, so one row against a total of 0 is not
        // truncated.
        QTest::newRow("total 0 is never truncated")
            << uR"({"total":0,"rules":[{"value":"a"}]})"_s << qint64(0) << 1 << false << QString();
        // A total written as a real number is accepted here, 2.0 becoming 2; two empty objects
        // count as two rows, so the page is complete.
        QTest::newRow("real total")
            << uR"({"total":2.0,"rules":[{},{}]})"_s << qint64(2) << 2 << false << QString();
        // Entries that are not objects are skipped without failing the page, but the total stays
        // as sent. One row is left against 3, so the page counts as truncated.
        QTest::newRow("non-objects skipped")
            << uR"({"total":3,"rules":[1,"x",{}]})"_s << qint64(3) << 1 << true << QString();
        QTest::newRow("ffi_error form")
            << uR"({"code":"ads","total":0,"offset":0,"rules":[],"reason":"ffi_error"})"_s
            << qint64(0) << 0 << false << u"ffi_error"_s;
        // A code of the wrong type fails the whole page, so the total falls back to 0 although the
        // text says 1.
        QTest::newRow("code not a text")
            << uR"({"code":5,"total":1})"_s << qint64(0) << 0 << false << u"parse_error"_s;
        QTest::newRow("not json") << u"nope"_s << qint64(0) << 0 << false << u"parse_error"_s;
    }
    void rulesPage()
    {
        QFETCH(QString, text);
        const CategoryRulesPage page = CategoryRulesPage::fromJsonText(text);
        QTEST(page.total, "total");
        QTEST(int(page.rules.size()), "rules");
        QTEST(page.truncated(), "truncated");
        QTEST(page.reason, "reason");
    }

    void ruleRowDefaults()
    {
        const CategoryRulesPage page = CategoryRulesPage::fromJsonText(
            uR"({"total":2,"rules":[{},{"type":"ip_cidr","value":"1.0.0.0/8","action":"block","note":"n"}]})"_s);
        // An empty object must equal a default-built row. The default action here is "tunnel",
        // unlike a personal rule, whose missing action becomes bypass.
        QCOMPARE(page.rules.at(0), PolicyRuleRow{});
        QCOMPARE(page.rules.at(0).type, u"domain_suffix"_s);
        QCOMPARE(page.rules.at(0).action, u"tunnel"_s);
        QCOMPARE(page.rules.at(1),
                 (PolicyRuleRow{u"ip_cidr"_s, u"1.0.0.0/8"_s, u"block"_s, u"n"_s}));
    }

    void savedOverrides_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("absent") << QVariant() << QString();
        QTest::newRow("empty") << QVariant(QString()) << QString();
        // The switches come back in the order they were written, not sorted by code, and the
        // number 1 is not taken for true, so "bad" is left out.
        QTest::newRow("stored order, non-booleans skipped")
            << QVariant(uR"({"social":false,"ads":true,"bad":1,"news":true})"_s)
            << u"social=0 ads=1 news=1"_s;
        QTest::newRow("not json") << QVariant(u"{x"_s) << QString();
        QTest::newRow("not an object") << QVariant(u"[true]"_s) << QString();
        QTest::newRow("not a text") << QVariant(true) << QString();
    }
    void savedOverrides()
    {
        QFETCH(QVariant, stored);
        MemoryPreferenceStore prefs;
        // An invalid QVariant stands for an absent key, so nothing is written and the reader meets
        // a store without the entry.
        if (stored.isValid())
            QVERIFY(prefs.setValue(u"policy_category_overrides_v1"_s, stored));
        QStringList parts;
        for (const auto &[code, on] : PolicyProvider::savedCategoryOverrides(prefs))
            parts.append(code + u"="_s + (on ? u"1"_s : u"0"_s));
        QTEST(parts.join(u' '), "expected");
    }

    // An absent stamp and an empty one differ: data with no stamp cannot be claimed by anyone,
    // while an empty stamp marks data of nobody, which any account may take. Otherwise the account
    // id must match exactly, letter case included.
    void claimable_data()
    {
        QTest::addColumn<std::optional<QString>>("stamp");
        QTest::addColumn<bool>("claimable");
        QTest::newRow("absent") << std::optional<QString>() << false;
        QTest::newRow("nobody") << std::optional(QString()) << true;
        QTest::newRow("same account") << std::optional(u"acct-1"_s) << true;
        QTest::newRow("other account") << std::optional(u"acct-2"_s) << false;
        QTest::newRow("letter case counts") << std::optional(u"ACCT-1"_s) << false;
    }
    void claimable()
    {
        QFETCH(std::optional<QString>, stamp);
        QTEST(DevicePolicyScope::claimableBy(stamp, u"acct-1"_s), "claimable");
    }

    void clearAllRemovesTheTenKeysInOrder()
    {
        MemoryPreferenceStore prefs;
        for (const QString &key : DevicePolicyScope::keys())
            QVERIFY(prefs.setString(key, u"x"_s));
        // A key outside the policy scope, used below to show that the wipe leaves other settings
        // alone.
        QVERIFY(prefs.setString(u"tavrin.account.server_url"_s, u"kept"_s));
        QCOMPARE(DevicePolicyScope::keys().size(), qsizetype(10));
        QCOMPARE(DevicePolicyScope::keys().first(), u"policy_personal_rules_v1"_s);
        // The owner stamp is last in the list, so a wipe that stops early leaves the remaining
        // data still marked with its owner.
        QCOMPARE(DevicePolicyScope::keys().last(), u"policy_local_owner_v1"_s);

        // A failing removal stops there: the keys before it are gone, the rest stay.
        prefs.failingKeys = {u"policy_category_overrides_v1"_s};
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, awaitTask(DevicePolicyScope::clearAll(prefs)));
        QVERIFY(!prefs.contains(u"split_mirrored_ips_v1"_s));
        QVERIFY(prefs.contains(u"split_mode"_s));

        // With the failure lifted, a second run must finish the job even though some of the keys
        // are already gone.
        prefs.failingKeys.clear();
        awaitTask(DevicePolicyScope::clearAll(prefs));
        QCOMPARE(prefs.keys(), QStringList{u"tavrin.account.server_url"_s});
        QCOMPARE(DevicePolicyScope::readOwner(prefs), std::nullopt);
        // Writing an empty owner leaves a stamp that reads back as an empty text, not as absent;
        // the claim rule depends on that difference.
        DevicePolicyScope::writeOwner(prefs, QString());
        QCOMPARE(DevicePolicyScope::readOwner(prefs), std::optional(QString()));
    }
};

// Runs the slots under a core application without a GUI. The generated moc file has to be included
// after the class, since the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestPolicyRecords)
#include "tst_policy_records.moc"
