/*
 * Checks how SplitTunnelProvider loads, merges, saves and pushes the split-tunnel rules.
 * Preferences live in memory and a recording callback takes the place of the core, except in the
 * last test, which sends through the real bridge to a stub core. The central rule is ownership:
 * values the policy asked for are also kept in separate mirrored lists, so that a later sync
 * removes only those and leaves the user's own. The stored form comes first and the push follows
 * it, so a failed save must leave the core untouched.
 */
#include "routing/split_tunnel_provider.h"

#include "support/await_task.h"
#include "support/memory_preference_store.h"
#include "support/stub_core.h"

#include "support/string_list.h"
#include <QJsonArray>
#include <QJsonObject>

#include <QSignalSpy>
#include <QTest>

namespace {
// Records each push in place of the core. The callback keeps a pointer to this object, so a log
// has to outlive the provider it was given to; the tests declare it first for that reason.
struct PushLog
{
    QList<QPair<QStringList, QStringList>> calls; // (domains, cidrs)
    SplitTunnelProvider::Push push()
    {
        return [this](const QStringList &d, const QStringList &c) {
            calls.append({d, c});
        };
    }
};
} // namespace

class TestSplitTunnelProvider final : public QObject
{
    Q_OBJECT

private slots:
    void loadsDefaultsAndStoredValues()
    {
        MemoryPreferenceStore prefs;
        PushLog log;
        // The provider reads nothing on construction; rules appear only after loadRules() has
        // finished.
        SplitTunnelProvider holder(prefs, log.push());
        QSignalSpy spy(&holder, &SplitTunnelProvider::changed);
        awaitTask(holder.loadRules());
        QCOMPARE(holder.rules(), SplitTunnelRules{});
        // Loading reports a change even when the loaded rules equal the defaults.
        QCOMPARE(spy.count(), 1);

        QVERIFY(prefs.setString(QStringLiteral("split_mode"), QStringLiteral("direct_all")));
        QVERIFY(prefs.setStringList(QStringLiteral("split_apps"), strings({"app"})));
        QVERIFY(prefs.setStringList(QStringLiteral("split_excluded_ips"),
                                    strings({"10.0.0.0/8", "1.2.3.4"})));
        QVERIFY(prefs.setStringList(QStringLiteral("split_excluded_domains"), strings({"a.test"})));
        QVERIFY(
            prefs.setStringList(QStringLiteral("split_mirrored_domains_v1"), strings({"a.test"})));
        QVERIFY(prefs.setStringList(QStringLiteral("split_mirrored_ips_v1"), strings({"1.2.3.4"})));
        awaitTask(holder.loadRules());
        QCOMPARE(holder.rules().mode, QStringLiteral("direct_all"));
        QCOMPARE(holder.rules().apps, strings({"app"}));
        QCOMPARE(holder.rules().excludedIPs, strings({"10.0.0.0/8", "1.2.3.4"}));
        QCOMPARE(holder.rules().excludedDomains, strings({"a.test"}));
        QCOMPARE(holder.mirroredDomains(), strings({"a.test"}));
        QCOMPARE(holder.mirroredIPs(), strings({"1.2.3.4"}));
        QVERIFY(log.calls.isEmpty()); // loading tells the core nothing
    }

    void syncOwnsOnlyMirroredValues()
    {
        MemoryPreferenceStore prefs;
        // dup.test is stored twice but mirrored once: one occurrence belongs to the policy, the
        // other to the user. The sync below therefore takes one away and keeps one.
        QVERIFY(prefs.setStringList(QStringLiteral("split_excluded_domains"),
                                    strings({"user.test", "dup.test", "dup.test"})));
        QVERIFY(prefs.setStringList(QStringLiteral("split_mirrored_domains_v1"),
                                    strings({"dup.test"})));
        PushLog log;
        SplitTunnelProvider holder(prefs, log.push());
        awaitTask(holder.loadRules());

        // Trimmed, blanks dropped, duplicates once; a mirrored value that is no longer wanted loses
        // one occurrence; a value never mirrored stays.
        awaitTask(holder.syncFromPolicy(strings({"  new.test ", "", "new.test", "   "}),
                                        strings({"9.9.9.9/32"}), QStringLiteral("tunnel_all")));
        QCOMPARE(holder.rules().excludedDomains, strings({"user.test", "dup.test", "new.test"}));
        QCOMPARE(holder.rules().excludedIPs, strings({"9.9.9.9/32"}));
        // The mirrored list is replaced by the cleaned wish list: dup.test is gone from it, and
        // new.test appears once although it was asked for twice.
        QCOMPARE(holder.mirroredDomains(), strings({"new.test"}));
        QCOMPARE(prefs.stringList(QStringLiteral("split_excluded_domains")).value(),
                 strings({"user.test", "dup.test", "new.test"}));
        QCOMPARE(prefs.stringList(QStringLiteral("split_mirrored_ips_v1")).value(),
                 strings({"9.9.9.9/32"}));
        // Domains, addresses and mode reach the core together in one push, not one for each list.
        QCOMPARE(log.calls.size(), 1);
        QCOMPARE(log.calls[0].first, strings({"user.test", "dup.test", "new.test"}));
        QCOMPARE(log.calls[0].second, strings({"9.9.9.9/32"}));

        // Nothing changed: nothing saved or pushed.
        QSignalSpy spy(&holder, &SplitTunnelProvider::changed);
        // The same wishes as the stored mirror, so the merge yields identical lists and the mode
        // is equal too.
        awaitTask(holder.syncFromPolicy(strings({"new.test"}), strings({"9.9.9.9/32"}),
                                        QStringLiteral("tunnel_all")));
        QCOMPARE(log.calls.size(), 1);
        QCOMPARE(spy.count(), 0);

        // Only the mode changes: saved and pushed.
        awaitTask(holder.syncFromPolicy(strings({"new.test"}), strings({"9.9.9.9/32"}),
                                        QStringLiteral("direct_all")));
        QCOMPARE(log.calls.size(), 2);
        QCOMPARE(prefs.string(QStringLiteral("split_mode")).value(), QStringLiteral("direct_all"));

        // The policy stops asking: its values go, the user's stay.
        awaitTask(holder.syncFromPolicy({}, {}, QStringLiteral("direct_all")));
        QCOMPARE(holder.rules().excludedDomains, strings({"user.test", "dup.test"}));
        QVERIFY(holder.rules().excludedIPs.isEmpty());
    }

    void resetPushesEmptyListsAndSaveFailuresReachCaller()
    {
        MemoryPreferenceStore prefs;
        QVERIFY(prefs.setStringList(QStringLiteral("split_excluded_ips"), strings({"1.1.1.1"})));
        QVERIFY(prefs.setString(QStringLiteral("split_mode"), QStringLiteral("include")));
        PushLog log;
        SplitTunnelProvider holder(prefs, log.push());
        awaitTask(holder.loadRules());
        awaitTask(holder.resetForAccountChange());
        QCOMPARE(holder.rules(), SplitTunnelRules{});
        // The reset must push although both lists are empty, or the core would go on using the
        // previous account's exclusions. The load before it pushed nothing, hence one call.
        QCOMPARE(log.calls.size(), 1);
        QVERIFY(log.calls[0].first.isEmpty() && log.calls[0].second.isEmpty());
        // The stored keys are overwritten with defaults too, so the next load cannot bring the old
        // rules back.
        QCOMPARE(prefs.string(QStringLiteral("split_mode")).value(), QStringLiteral("tunnel_all"));
        QCOMPARE(prefs.stringList(QStringLiteral("split_excluded_ips")).value(), QStringList{});

        // Failing a single key is enough: the error travels through the awaited task to the
        // caller, and the push that would follow is skipped.
        prefs.failingKeys.insert(QStringLiteral("split_apps"));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, awaitTask(holder.saveRules()));
        QCOMPARE(log.calls.size(), 1); // no push after a failed save

        // A push that throws is swallowed.
        prefs.failingKeys.clear();
        SplitTunnelProvider throwing(prefs, [](const QStringList &, const QStringList &) {
            throw std::runtime_error("core gone");
        });
        // The rules are already saved when the push runs, so its failure must not surface here; an
        // escaping exception would fail the test.
        awaitTask(throwing.saveRules());
    }

    void bridgeReceivesTheAddressListFirst()
    {
        StubCore core;
        QVERIFY2(core.isLoaded(), qPrintable(core.loadError()));
        core.reset();
        core.setMainThread();
        MemoryPreferenceStore prefs;
        SplitTunnelProvider holder(prefs); // the real push through the bridge
        awaitTask(holder.syncFromPolicy(strings({"a.test"}), strings({"10.0.0.0/8"}),
                                        QStringLiteral("tunnel_all")));
        // The stub core journals its calls by name, which shows the arguments exactly as they
        // crossed the bridge.
        const QJsonArray calls = core.journal(QStringLiteral("TavrinUpdateSplitTunnel"));
        QCOMPARE(calls.size(), 1);
        const QJsonArray args = calls[0].toObject()[QStringLiteral("args")].toArray();
        // Each list crosses as the text of a JSON array. The order is the reverse of the push
        // callback's, which takes domains first; swapping the two would still compile, as both are
        // strings.
        QCOMPARE(args[0].toString(), QStringLiteral(R"(["10.0.0.0/8"])"));
        QCOMPARE(args[1].toString(), QStringLiteral(R"(["a.test"])"));

        awaitTask(holder.resetForAccountChange());
        const QJsonArray after = core.journal(QStringLiteral("TavrinUpdateSplitTunnel"));
        QCOMPARE(after.size(), 2);
        // An empty list is sent as "[]" and not as an empty string.
        QCOMPARE(after[1].toObject()[QStringLiteral("args")].toArray()[0].toString(),
                 QStringLiteral("[]"));
        QCOMPARE(after[1].toObject()[QStringLiteral("args")].toArray()[1].toString(),
                 QStringLiteral("[]"));
    }
};

QTEST_GUILESS_MAIN(TestSplitTunnelProvider)
#include "tst_split_tunnel_provider.moc"
