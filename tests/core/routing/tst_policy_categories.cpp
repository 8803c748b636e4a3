/*
 * Drives the policy holder against a stub core that journals its calls and can be told to hold
 * them, answer null or return a given text. A test typically fills a rig with preferences and
 * device rules, makes the holder from it, awaits the holder's tasks, then compares its state with
 * the core's journal, the preferences and the split tunnel. Stored rules and modes go in before
 * the holder is made, because its first state comes from them. One stub core serves the whole
 * class, so it is reset before each test, and held calls and pool work are cleared after each.
 */
#include "policy_rig.h"

#include "support/string_list.h"
#include "support/stub_core.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QThreadPool>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The second "ads" rule has neither type nor action, which lets categoryRulesThroughTheCore check
// the default action. "news" and "gone", used further down, are left out on purpose so that the
// core refuses them.
QJsonObject bundle()
{
    return QJsonDocument::fromJson(R"({"active":true,"reason":"",
        "categories":[
            {"code":"ads","name":"Ads","server_enabled":true,"rule_count":2},
            {"code":"social","name":"Social","server_enabled":false}],
        "rules":{"ads":[{"type":"domain_suffix","value":"ads.test","action":"block"},
                        {"value":"track.test"}]}})")
        .object();
}

// "code=flag" of each category switch the core received, in order.
QStringList switches(StubCore &core)
{
    QStringList out;
    // The flag is the second argument and is journaled as text: toString() gives an empty string
    // for a JSON number, and "ads=0" would then read "ads=".
    for (const auto &call : core.journal(u"TavrinSetPolicyCategoryEnabled"_s)) {
        const QJsonArray args = call.toObject().value(u"args"_s).toArray();
        out.append(args.at(0).toString() + u"="_s + args.at(1).toString());
    }
    return out;
}

} // namespace

// The categories half of the policy holder over the stand-in core: status, switches and their
// replay, the poll, the routing mode and the mirror into the split tunnel.
class TestPolicyCategories final : public QObject
{
    Q_OBJECT

private slots:
    // A failure here makes Qt Test skip the whole class, so no test runs against a core that did
    // not load.
    void initTestCase() { QVERIFY2(m_core.isLoaded(), qPrintable(m_core.loadError())); }
    void init()
    {
        m_core.reset();
        m_core.setPolicyBundle(bundle());
    }
    void cleanup()
    {
        // Release comes before the wait: a test that failed while holding a call never reached its
        // own release, and the blocked call would use up the two seconds.
        m_core.release(u"TavrinSetPolicyCategoryEnabled"_s);
        m_core.release(u"TavrinGetPolicyStatus"_s);
        QThreadPool::globalInstance()->waitForDone(2000);
        // Delivers what finished work has queued for this thread, so that it does not arrive in
        // the middle of the next test.
        QCoreApplication::processEvents();
    }

    void refreshReadsTheCoreStatus()
    {
        PolicyRig rig;
        PolicyProvider &p = rig.make();
        QCOMPARE(p.status(), PolicyStatus{}); // inactive until the first refresh
        QSignalSpy spy(&p, &PolicyProvider::changed);
        awaitTask(p.refresh());
        QCOMPARE(spy.count(), 2);
        QVERIFY(p.status().active);
        QCOMPARE(p.status().categories.size(), qsizetype(2));
        QVERIFY(p.status().categories.at(0).isOn());
        QVERIFY(!p.status().categories.at(1).isOn());

        // A failed status call reads as inactive with "ffi_error".
        m_core.scriptNull(u"TavrinGetPolicyStatus"_s);
        awaitTask(p.refresh());
        QCOMPARE(p.status().reason, u"ffi_error"_s);
        QVERIFY(!p.status().active);
        QVERIFY(p.status().categories.isEmpty());

        // Valid JSON with a fractional count: the whole status turns into the parse error, and the
        // count is not rounded.
        m_core.scriptResult(u"TavrinGetPolicyStatus"_s, u"{\"active_rule_count\":1.5}"_s);
        awaitTask(p.refresh());
        QCOMPARE(p.status(), PolicyStatus::parseError());
    }

    void categoryRulesThroughTheCore()
    {
        PolicyRig rig;
        PolicyProvider &p = rig.make();
        const CategoryRulesPage page = awaitTask(p.categoryRules(u"ads"_s));
        QCOMPARE(page.total, qint64(2));
        QCOMPARE(page.rules.size(), qsizetype(2));
        QCOMPARE(page.rules.at(0).action, u"block"_s);
        // The bundle gives this rule no action, so it reads as "tunnel".
        QCOMPARE(page.rules.at(1).action, u"tunnel"_s);
        m_core.scriptNull(u"TavrinGetPolicyCategoryRules"_s);
        QCOMPARE(awaitTask(p.categoryRules(u"ads"_s)).reason, u"ffi_error"_s);
    }

    void switchingACategory()
    {
        PolicyRig rig;
        PolicyProvider &p = rig.make();
        QCOMPARE(awaitTask(p.setCategoryEnabled(u"ads"_s, false)), std::nullopt);
        QCOMPARE(awaitTask(p.setCategoryEnabled(u"social"_s, true)), std::nullopt);
        // Switching back to the server's default is remembered too.
        QCOMPARE(awaitTask(p.setCategoryEnabled(u"ads"_s, true)), std::nullopt);
        QCOMPARE(switches(m_core), strings({"ads=0", "social=1", "ads=1"}));
        QCOMPARE(rig.prefs.string(u"policy_category_overrides_v1"_s),
                 std::optional(uR"({"ads":true,"social":true})"_s));
        // The refresh after the switch shows it.
        QCOMPARE(p.status().categories.at(1).userOverride, std::optional(true));

        // A rejected switch changes nothing.
        QSignalSpy spy(&p, &PolicyProvider::changed);
        // A refusal by the core comes back as the task's value, while a call that yields null
        // throws, as the last step of this test shows.
        QCOMPARE(awaitTask(p.setCategoryEnabled(u"news"_s, true)),
                 std::optional(u"unknown policy category: news"_s));
        QCOMPARE(spy.count(), 0);
        QCOMPARE(PolicyProvider::savedCategoryOverrides(rig.prefs).size(), qsizetype(2));

        // A failed call reaches the caller, who can catch it; nothing is saved.
        m_core.scriptNull(u"TavrinSetPolicyCategoryEnabled"_s);
        QVERIFY_THROWS_EXCEPTION(std::exception, awaitTask(p.setCategoryEnabled(u"ads"_s, false)));
        // "ads" is the first saved entry and still holds true from the last accepted switch; the
        // false of the failed call was not written.
        QCOMPARE(PolicyProvider::savedCategoryOverrides(rig.prefs).first().second, true);
    }

    void replayRunsOneSwitchAtATime()
    {
        MemoryPreferenceStore prefs;
        // The keys are deliberately out of alphabetical order. The replay has to follow the saved
        // text, so reading it through a QJsonObject, which sorts its keys, would break the last
        // check of this test.
        QVERIFY(prefs.setString(u"policy_category_overrides_v1"_s,
                                uR"({"social":true,"gone":false,"ads":false})"_s));
        MemoryPreferenceStore none;
        QCOMPARE(awaitTask(PolicyProvider::reapplySavedCategoryOverrides(none)), 0);

        m_core.hold(u"TavrinSetPolicyCategoryEnabled"_s);
        // Must be set up before the replay starts, and the test also fails if this message never
        // comes.
        QTest::ignoreMessage(QtInfoMsg,
                             "[policy] could not re-apply gone: unknown policy category: gone");
        int count = -1;
        bool done = false;
        // The lambda captures nothing and takes references as parameters: captures would die with
        // the closure, while parameters live in the coroutine's frame. The locals they refer to
        // must outlive the replay, hence the wait for done.
        auto replay = [](PreferenceStore &store, int &out, bool &finished) -> QCoro::Task<void> {
            auto task = PolicyProvider::reapplySavedCategoryOverrides(store);
            out = co_await std::move(task);
            finished = true;
        };
        replay(prefs, count, done);
        QTRY_COMPARE(m_core.waiting(u"TavrinSetPolicyCategoryEnabled"_s), 1);
        // Gives a second call time to show up if the replay did not wait for the first.
        QTest::qWait(20);
        QCOMPARE(m_core.waiting(u"TavrinSetPolicyCategoryEnabled"_s), 1); // the next one waits
        m_core.release(u"TavrinSetPolicyCategoryEnabled"_s);
        QTRY_VERIFY(done);
        // "social" and "ads" were accepted. "gone" was refused, so it is logged and not counted,
        // but it does not stop the replay.
        QCOMPARE(count, 2);
        // Exactly three calls, so the empty store replayed above made none.
        QCOMPARE(switches(m_core), strings({"social=1", "gone=0", "ads=0"}));
    }

    void replayEndsWhenACallFails()
    {
        MemoryPreferenceStore prefs;
        QVERIFY(
            prefs.setString(u"policy_category_overrides_v1"_s, uR"({"ads":true,"social":true})"_s));
        m_core.scriptNull(u"TavrinSetPolicyCategoryEnabled"_s);
        QVERIFY_THROWS_EXCEPTION(std::exception,
                                 awaitTask(PolicyProvider::reapplySavedCategoryOverrides(prefs)));
        // Two switches were saved but only the first was tried: unlike a refusal, a failed call
        // ends the replay and throws.
        QCOMPARE(switches(m_core).size(), qsizetype(1));
    }

    void pollRunsOnItsIntervalUntilDisposed()
    {
        PolicyRig rig;
        PolicyTimings timings;
        timings.statusPoll = 15ms;
        PolicyProvider &p = rig.make(timings);
        QVERIFY(!p.isPolling());
        m_core.clearJournal();
        p.startPolling();
        p.startPolling(); // a restart replaces the timer
        QTRY_VERIFY(m_core.journal(u"TavrinGetPolicyStatus"_s).size() >= 3);
        QTRY_VERIFY(p.status().active);
        p.dispose();
        QVERIFY(!p.isPolling());
        // A poll begun just before dispose() may still be running. Letting it finish first keeps
        // it from being counted as a poll made after disposal.
        QThreadPool::globalInstance()->waitForDone(2000);
        QCoreApplication::processEvents();
        const qsizetype polls = m_core.journal(u"TavrinGetPolicyStatus"_s).size();
        // Four intervals of 15 ms, enough for a timer left running to add calls.
        QTest::qWait(60);
        QCOMPARE(m_core.journal(u"TavrinGetPolicyStatus"_s).size(), polls);
    }

    void pollSkipsTicksWhileTheCoreHangs()
    {
        PolicyRig rig;
        PolicyTimings timings;
        timings.statusPoll = 10ms;
        PolicyProvider &p = rig.make(timings);
        m_core.clearJournal();
        m_core.hold(u"TavrinGetPolicyStatus"_s);
        p.startPolling();
        QTRY_COMPARE(m_core.waiting(u"TavrinGetPolicyStatus"_s), 1);
        QTest::qWait(80); // several intervals
        // About eight ticks passed at 10 ms each, yet one call is waiting: a tick that finds the
        // previous call unfinished starts no other.
        QCOMPARE(m_core.waiting(u"TavrinGetPolicyStatus"_s), 1);

        // Once the call returns, the poll goes on.
        m_core.release(u"TavrinGetPolicyStatus"_s);
        QTRY_VERIFY(m_core.journal(u"TavrinGetPolicyStatus"_s).size() >= 3);
        QTRY_VERIFY(p.status().active);
        p.dispose();
        QThreadPool::globalInstance()->waitForDone(2000);
        QCoreApplication::processEvents();
    }

    // ------------------------------------------------------------ routing mode and mirror

    void exceptionsFor_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("exceptions");
        QTest::newRow("tunnel_all") << u"tunnel_all"_s << strings({"b.test", "2.2.2.2"});
        // Exceptions are the tunnel rules when traffic goes direct by default, and the bypass
        // rules otherwise. They keep the stored order across lists, and "t.test" appears twice
        // because the default list and "M" both hold it.
        QTest::newRow("direct_all") << u"direct_all"_s << strings({"t.test", "1.1.1.1", "t.test"});
        QTest::newRow("include") << u"include"_s << strings({"t.test", "1.1.1.1", "t.test"});
        QTest::newRow("unknown mode counts as tunnel-all")
            << u"other"_s << strings({"b.test", "2.2.2.2"});
    }
    void exceptionsFor()
    {
        QFETCH(QString, mode);
        PolicyRig rig;
        rig.storeDeviceRules({rule("t.test", "tunnel"), rule("b.test", "bypass"),
                              rule("x.test", "block"), rule("1.1.1.1", "tunnel", "L"),
                              rule("2.2.2.2", "bypass", "L"), rule("t.test", "tunnel", "M")});
        PolicyProvider &p = rig.make();
        QStringList got;
        for (const PersonalRule &r : p.exceptionsFor(mode))
            got.append(r.domain);
        QTEST(got, "exceptions");
    }

    void mirror_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("domains");
        QTest::addColumn<QStringList>("addresses");
        QTest::newRow("tunnel_all") << u"tunnel_all"_s << strings({"bypass.test"})
                                    << strings({"2.2.2.2/32", "10.0.0.0/8", "2001:db8::2/128"});
        QTest::newRow("direct_all") << u"direct_all"_s << strings({"tunnel.test"})
                                    << strings({"1.1.1.1/32", "2001:db8::1/128"});
    }
    void mirror()
    {
        QFETCH(QString, mode);
        PolicyRig rig;
        rig.storeDeviceRules({rule("tunnel.test", "tunnel"), rule("bypass.test", "bypass"),
                              rule("block.test", "block"), rule("1.1.1.1", "tunnel"),
                              rule("2.2.2.2", "bypass", "L"), rule("9.9.9.9", "block"),
                              rule("10.0.0.0/8", "bypass"), rule("2001:db8::1", "tunnel"),
                              rule("2001:db8::2", "bypass")});
        PolicyProvider &p = rig.make();
        // In the tunnel_all row this is already the mode, so the call does nothing and the checks
        // below see the mirror made when the holder was created.
        awaitTask(p.setRoutingMode(mode));
        QCOMPARE(rig.split.rules().mode, mode);
        // The same lists must show up in three places: the record of mirrored entries, the
        // exclusions in force and the last push.
        QTEST(rig.split.mirroredDomains(), "domains");
        QTEST(rig.split.mirroredIPs(), "addresses");
        QTEST(rig.split.rules().excludedDomains, "domains");
        QTEST(rig.split.rules().excludedIPs, "addresses");
        QTEST(rig.pushes.last().first, "domains");
        QTEST(rig.pushes.last().second, "addresses");
    }

    void routingModeFallsBackToTheSplitMode()
    {
        PolicyRig rig;
        QVERIFY(rig.prefs.setString(u"split_mode"_s, u"include"_s));
        rig.storeDeviceRules({rule("t.test", "tunnel"), rule("b.test", "bypass")});
        PolicyProvider &p = rig.make();
        QCOMPARE(p.routingMode(), u"include"_s);
        // "include" counts as a direct-all mode, so the tunnel rule is the exception that gets
        // mirrored, not the bypass rule.
        QVERIFY(p.isDirectAllMode());
        QCOMPARE(rig.split.rules().excludedDomains, strings({"t.test"}));

        // Without a split-tunnel holder the mode is tunnel-all.
        MemoryPreferenceStore bare;
        PolicyProvider alone(bare);
        QCOMPARE(alone.routingMode(), u"tunnel_all"_s);
    }

    void settingTheSameModeDoesNothing()
    {
        PolicyRig rig;
        PolicyProvider &p = rig.make();
        QSignalSpy spy(&p, &PolicyProvider::changed);
        // Cleared after the holder is made, since its creation leaves events of its own.
        rig.events.clear();
        awaitTask(p.setRoutingMode(u"tunnel_all"_s));
        QCOMPARE(spy.count(), 0);
        QVERIFY(rig.events.isEmpty());

        // A real change: mirrored (split mode written) before the holder notifies.
        awaitTask(p.setRoutingMode(u"direct_all"_s));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(rig.prefs.string(u"split_mode"_s), std::optional(u"direct_all"_s));
        QCOMPARE(p.routingMode(), u"direct_all"_s);
    }

    void bypassRuleLeavesTheListsInDirectAll()
    {
        PolicyRig rig;
        PolicyProvider &p = rig.make();
        QCOMPARE(awaitTask(p.addPersonalRule(u"b.test"_s, u"bypass"_s, QString())), std::nullopt);
        QCOMPARE(awaitTask(p.addPersonalRule(u"x.test"_s, u"block"_s, QString())), std::nullopt);
        QCOMPARE(rig.split.rules().excludedDomains, strings({"b.test"}));
        awaitTask(p.setRoutingMode(u"direct_all"_s));
        // Direct-all takes its exceptions from tunnel rules and there are none, so the mirror must
        // also take out the "b.test" it put in earlier.
        QVERIFY(rig.split.rules().excludedDomains.isEmpty());
    }

private:
    StubCore m_core;
};

// Creates a QCoreApplication without a GUI; the poll timers and the awaited tasks need its event
// loop.
QTEST_GUILESS_MAIN(TestPolicyCategories)
#include "tst_policy_categories.moc"
