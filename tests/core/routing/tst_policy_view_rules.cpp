/*
 * Checks the pure decision functions in PolicyViewRules: which icon, text, label, filtered list or
 * empty-state hint follows from given data. The icon and reason checks are table-driven, while the
 * others build small rows, categories and statuses in place. Where an expected text is a localized
 * one, it is taken from the English AppLocalizations rather than spelled out, so a reworded
 * translation does not break these tests. No test shares state with another, so they can run in
 * any order.
 */
#include "l10n/app_localizations.h"
#include "l10n/locale_id.h"
#include "l10n/lookup_app_localizations.h"
#include "routing/policy_view_rules.h"

#include <QTest>

using Icon = PolicyViewRules::CategoryIcon;
// Lets a test data column carry the enum, since columns and QFETCH pass values through Qt's
// meta-type system. It has to stand outside the unnamed namespace because it specializes a Qt
// template.
Q_DECLARE_METATYPE(Icon)

namespace {
std::unique_ptr<AppLocalizations> english()
{
    return lookupAppLocalizations(LocaleId::fromString(QStringLiteral("en")));
}

PolicyRuleRow row(const QString &value)
{
    PolicyRuleRow r;
    r.value = value;
    return r;
}
} // namespace

// The policies view's and the rules screen's rules, without widgets.
class TestPolicyViewRules final : public QObject
{
    Q_OBJECT

private slots:
    // Substring tests in a fixed order: the first that holds wins.
    void categoryIcons_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<Icon>("icon");
        QTest::newRow("ai") << u"ai"_qs << Icon::chip;
        QTest::newRow("agent") << u"Agents"_qs << Icon::chip;
        // Holds both "ai" (tr-ai-l) and "ad" (ads), so it pins the order: the chip test must run
        // before the no-entry test.
        QTest::newRow("ai inside a word beats ad") << u"trailads"_qs << Icon::chip;
        QTest::newRow("streaming") << u"streaming"_qs << Icon::play;
        QTest::newRow("media") << u"social_media"_qs << Icon::play;
        // The match is on any part of the code, not on whole words: bro-ad-band counts as "ad".
        QTest::newRow("ad inside a word") << u"broadband"_qs << Icon::noEntry;
        QTest::newRow("trackers") << u"TRACKERS"_qs << Icon::noEntry;
        QTest::newRow("bank") << u"banking"_qs << Icon::shield;
        QTest::newRow("gov") << u"gov"_qs << Icon::shield;
        QTest::newRow("sensitive") << u"sensitive"_qs << Icon::shield;
        // Looks close to a match but holds "ia", not "ai", so it falls through to the default
        // icon.
        QTest::newRow("none") << u"social"_qs << Icon::sliders;
    }
    void categoryIcons()
    {
        QFETCH(QString, code);
        QFETCH(Icon, icon);
        QCOMPARE(PolicyViewRules::categoryIcon(code), icon);
    }

    // The reasons a page is missing, and the verdict names.
    void texts_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("needsTunnel");
        for (const char *r : {"not_started", "no_bundle", "not_compiled", "busy"})
            QTest::newRow(r) << QString::fromLatin1(r) << true;
        // "Busy" belongs here although "busy" needs the tunnel: reasons are compared with their
        // case, and an unknown one falls back to the general text.
        for (const char *r : {"parse_error", "ffi_error", "Busy", "other"})
            QTest::newRow(r) << QString::fromLatin1(r) << false;
    }
    void texts()
    {
        QFETCH(QString, reason);
        QFETCH(bool, needsTunnel);
        const auto en = english();
        QCOMPARE(PolicyViewRules::reasonText(reason, *en),
                 needsTunnel ? en->rtRulesNeedTunnel() : en->rtRulesUnavailable());
    }

    void labels()
    {
        const auto en = english();
        QCOMPARE(PolicyViewRules::verdictLabel(u"tunnel"_qs, *en), en->rtVerdictVpn());
        QCOMPARE(PolicyViewRules::verdictLabel(u"block"_qs, *en), en->rtBlock());
        QCOMPARE(PolicyViewRules::verdictLabel(u"bypass"_qs, *en), en->rtDirect());
        // An unknown verdict is labelled like a bypass instead of being left blank.
        QCOMPARE(PolicyViewRules::verdictLabel(u"odd"_qs, *en), en->rtDirect());
        QCOMPARE(PolicyViewRules::userListTitle(QString(), *en), en->rtListDefaultName());
        QCOMPARE(PolicyViewRules::userListTitle(u"Work"_qs, *en), u"Work"_qs);
        PolicyCategory c;
        c.ruleCount = 0;
        // A count of zero shows the read-only note; from one rule on, the count itself is shown.
        QCOMPARE(PolicyViewRules::categorySubtitle(c, *en), en->rtListReadOnly());
        c.ruleCount = 1;
        QCOMPARE(PolicyViewRules::categorySubtitle(c, *en), en->hmRulesCount(1));
    }

    // Blanks and capitals in the query count for nothing.
    void search()
    {
        const QList<PolicyRuleRow> rows{row(u"Mail.example"_qs), row(u"ads.test"_qs),
                                        row(u"10.0.0.0/8"_qs)};
        QCOMPARE(PolicyViewRules::filtered(rows, u"  MAIL "_qs).size(), 1);
        QCOMPARE(PolicyViewRules::filtered(rows, u"   "_qs).size(), 3);
        // Each of the three values contains a dot, so all of them stay.
        QCOMPARE(PolicyViewRules::filtered(rows, u"."_qs).size(), 3);
        QCOMPARE(PolicyViewRules::filtered(rows, u"zzz"_qs).size(), 0);
    }

    void noRulesHint()
    {
        PolicyStatus status;
        QVERIFY(PolicyViewRules::showsNoRules(status, {}));
        status.categories.append(PolicyCategory{});
        QVERIFY(!PolicyViewRules::showsNoRules(status, {}));
        // A category, a personal rule or an active status is each enough on its own to hide the
        // hint; it shows only when all three are lacking.
        QVERIFY(!PolicyViewRules::showsNoRules(PolicyStatus{}, {PersonalRule{}}));
        PolicyStatus active;
        active.active = true;
        QVERIFY(!PolicyViewRules::showsNoRules(active, {}));
    }
};

QTEST_GUILESS_MAIN(TestPolicyViewRules)
#include "tst_policy_view_rules.moc"
