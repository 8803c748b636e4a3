#pragma once

#include "platform/preference_store.h"
#include "routing/device_policy_scope.h"
#include "routing/policy_provider.h"
#include "routing/split_tunnel_provider.h"

#include "support/await_task.h"
#include "support/fake_policy_account.h"
#include "support/memory_preference_store.h"

#include <QTest>

#include <memory>

// A preference store that also lists its writes and removals, so that tests see their order.
class RecordingPreferenceStore final : public PreferenceStore
{
public:
    QVariant value(const QString &key) const override { return store.value(key); }
    bool setValue(const QString &key, const QVariant &value) override
    {
        events->append(QStringLiteral("write ") + key);
        return store.setValue(key, value);
    }
    bool remove(const QString &key) override
    {
        events->append(QStringLiteral("remove ") + key);
        return store.remove(key);
    }

    MemoryPreferenceStore store;
    QStringList *events = nullptr;
};

// A policy holder created as the shell creates it, over a real split-tunnel holder whose pushes
// to the core are recorded instead of sent, and an in-memory account.
struct PolicyRig
{
    PolicyRig() { prefs.events = &events; }

    PolicyProvider &make(PolicyTimings timings = {})
    {
        awaitTask(split.loadRules());
        policy = std::make_unique<PolicyProvider>(prefs, timings);
        policy->attachSplitTunnel(&split);
        awaitTask(policy->loadPersonal());
        return *policy;
    }

    // Lets work started without waiting (the account answers after a turn of the loop) finish.
    // Lets the holder's unawaited work run, including every fake request it started (a slow
    // sanitizer build may need far longer than the usual few milliseconds).
    static void settle()
    {
        QTest::qWait(30);
        for (int i = 0; i < 500 && FakePolicyAccount::inFlight > 0; ++i)
            QTest::qWait(10);
        QTest::qWait(10);
    }

    void storeDeviceRules(const QList<PersonalRule> &rules)
    {
        QStringList texts;
        for (const PersonalRule &rule : rules)
            texts.append(rule.toJson());
        QVERIFY(prefs.setStringList(QStringLiteral("policy_personal_rules_v1"), texts));
    }
    QList<PersonalRule> storedDeviceRules() const
    {
        QList<PersonalRule> out;
        for (const QString &t :
             prefs.stringList(QStringLiteral("policy_personal_rules_v1")).value_or(QStringList{}))
            out.append(PersonalRule::fromJson(t).value());
        return out;
    }
    QStringList storedPolicyKeys() const
    {
        QStringList out;
        for (const QString &key : DevicePolicyScope::keys()) {
            if (prefs.contains(key))
                out.append(key);
        }
        return out;
    }

    QStringList events;
    RecordingPreferenceStore prefs;
    FakePolicyAccount account;
    SplitTunnelProvider split{prefs, [this](const QStringList &domains, const QStringList &cidrs) {
                                  events.append(QStringLiteral("push"));
                                  account.calls.append(QStringLiteral("push"));
                                  pushes.append({domains, cidrs});
                              }};
    QList<std::pair<QStringList, QStringList>> pushes;
    std::unique_ptr<PolicyProvider> policy;
};

inline PersonalRule rule(const char *value, const char *verdict, const char *list = "")
{
    const QString v = QString::fromUtf8(value);
    return PersonalRule{v, QString::fromUtf8(verdict), inferType(v), QString::fromUtf8(list)};
}
