/*
 * Checks how OnboardingProvider remembers which tour steps have been seen, using a preference
 * store held in memory. The provider reads the store only after its construction, so the tests
 * wait for loaded() before they act. markSeen() and replay() change the provider's memory, notify,
 * and return a task to be awaited for the write. Two keys are kept: the list of seen steps, and a
 * completed flag that survives a replay.
 */
#include "onboarding/onboarding_provider.h"

#include "support/await_task.h"
#include "support/memory_preference_store.h"

#include <QSignalSpy>
#include <QTest>

namespace {
QStringList ids(const char *spaced)
{
    return QString::fromLatin1(spaced).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}
} // namespace

class TestOnboardingProvider final : public QObject
{
    Q_OBJECT

    static void waitLoaded(OnboardingProvider &p) { QTRY_VERIFY_WITH_TIMEOUT(p.loaded(), 2000); }

private slots:
    void pendingFollowsTourOrder_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QStringList>("pending");
        QTest::newRow("nothing stored")
            << QVariant() << ids("referral connect location routes account");
        // The stored order plays no part: what is left comes out in tour order.
        QTest::newRow("connect and routes seen")
            << QVariant(ids("routes connect")) << ids("referral location account");
        // The unknown id "old" is passed over and does not disturb the result.
        QTest::newRow("all seen, plus a step from elsewhere")
            << QVariant(ids("account old referral routes location connect")) << QStringList{};
        // A text where a list belongs counts as nothing stored, so the whole tour is pending.
        QTest::newRow("stored value of the wrong type")
            << QVariant(QStringLiteral("connect"))
            << ids("referral connect location routes account");
    }
    void pendingFollowsTourOrder()
    {
        QFETCH(QVariant, stored);
        QFETCH(QStringList, pending);
        MemoryPreferenceStore prefs;
        // An invalid value stands for a key that was never written.
        if (stored.isValid())
            QVERIFY(prefs.setValue(OnboardingProvider::seenStepsKey, stored));
        OnboardingProvider p(prefs);
        QVERIFY(!p.loaded());
        // Until the read is done every step looks pending, so this list means nothing without a
        // look at loaded().
        QCOMPARE(p.pendingFrom(), OnboardingProvider::tourOrder()); // before the read
        // Set up before the event loop runs again, so the notification of the load cannot be
        // missed.
        QSignalSpy changed(&p, &OnboardingProvider::changed);
        waitLoaded(p);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(p.pendingFrom(), pending);
        // Completed has its own key and is not worked out from the steps: it stays false even in
        // the row where all are seen.
        QVERIFY(!p.completed());
    }

    void markSeenNotifiesBeforeWritingAndKeepsInsertionOrder()
    {
        MemoryPreferenceStore prefs;
        QVERIFY(prefs.setStringList(OnboardingProvider::seenStepsKey, ids("location")));
        OnboardingProvider p(prefs);
        waitLoaded(p);
        // A mark no store could give back: if it is still there at the end, no notification came.
        QStringList storedWhenNotified = {QStringLiteral("-")};
        connect(&p, &OnboardingProvider::changed, this, [&] {
            storedWhenNotified =
                prefs.stringList(OnboardingProvider::seenStepsKey).value_or(QStringList{});
        });
        awaitTask(p.markSeen(ids("connect location referral")));
        QCOMPARE(storedWhenNotified, ids("location")); // memory first, the store after
        // "location" was stored already, so it keeps its first place and is not added twice; the
        // new ones follow in the order given.
        QCOMPARE(p.seen(), ids("location connect referral"));
        // Three of the five steps are enough, since markSeen() sets the flag whatever is still
        // pending.
        QVERIFY(p.completed());
        QCOMPARE(prefs.stringList(OnboardingProvider::seenStepsKey),
                 ids("location connect referral"));
        QCOMPARE(prefs.boolean(OnboardingProvider::completedKey), std::optional(true));
        QCOMPARE(p.pendingFrom(), ids("routes account"));
    }

    void replayKeepsCompletedAcrossARestart()
    {
        MemoryPreferenceStore prefs;
        {
            OnboardingProvider p(prefs);
            waitLoaded(p);
            awaitTask(p.markSeen(OnboardingProvider::tourOrder()));
            QVERIFY(p.pendingFrom().isEmpty());
            QSignalSpy changed(&p, &OnboardingProvider::changed);
            awaitTask(p.replay());
            QCOMPARE(changed.size(), 1);
            QVERIFY(p.seen().isEmpty());
            QVERIFY(p.completed());
        }
        // A replay removes the key altogether; the completed flag stays behind in its own.
        QVERIFY(!prefs.contains(OnboardingProvider::seenStepsKey));
        // The first provider is gone by now, so this one knows only what reached the store.
        OnboardingProvider restarted(prefs);
        waitLoaded(restarted);
        QVERIFY(restarted.seen().isEmpty());
        QVERIFY(restarted.completed());
        QCOMPARE(restarted.pendingFrom(), OnboardingProvider::tourOrder());
    }

    void aNewStepIsPendingAfterACompletedTour()
    {
        MemoryPreferenceStore prefs;
        QVERIFY(prefs.setStringList(OnboardingProvider::seenStepsKey,
                                    ids("referral connect location account")));
        QVERIFY(prefs.setBool(OnboardingProvider::completedKey, true));
        OnboardingProvider p(prefs);
        waitLoaded(p);
        QVERIFY(p.completed());
        QCOMPARE(p.pendingFrom(), ids("routes"));
    }

    void aFailedWriteReachesTheCaller()
    {
        MemoryPreferenceStore prefs;
        OnboardingProvider p(prefs);
        waitLoaded(p);
        // Switched on only after the load, so it is the write that fails and not the read.
        prefs.failAll = true;
        QVERIFY_THROWS_EXCEPTION(std::exception, awaitTask(p.markSeen(ids("connect"))));
        QCOMPARE(p.seen(), ids("connect")); // memory changed before the write
    }
};

QTEST_GUILESS_MAIN(TestOnboardingProvider)
#include "tst_onboarding_provider.moc"
