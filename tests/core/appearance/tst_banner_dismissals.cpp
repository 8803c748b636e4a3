/*
 * Tests the set of banners a user has closed and the rule that brings them back. Dismissed ids
 * stay hidden until restoreAll is called or the app returns from the background. The provider
 * remembers that it was in the background, and a resume restores only if that mark is set, then
 * clears it. The change signal is counted throughout, because calls that alter nothing must stay
 * silent.
 */
#include "appearance/banner_dismissals.h"

#include "support/fake_app_lifecycle.h"

#include <QSignalSpy>
#include <QTest>

using State = AppLifecycleState;
// Lets the lifecycle rows carry a list of states as a column; State is an alias of the same type.
Q_DECLARE_METATYPE(QList<AppLifecycleState>)

class TestBannerDismissals final : public QObject
{
    Q_OBJECT

private slots:
    void dismissNotifiesOnce()
    {
        BannerDismissals d;
        QSignalSpy changed(&d, &BannerDismissals::changed);
        QVERIFY(!d.isHidden(QStringLiteral("update")));
        d.dismiss(QStringLiteral("update"));
        QVERIFY(d.isHidden(QStringLiteral("update")));
        QVERIFY(!d.isHidden(QStringLiteral("trial")));
        // Dismissing a hidden banner again changes nothing, so the count stays at one.
        d.dismiss(QStringLiteral("update"));
        QCOMPARE(changed.count(), 1);
    }

    void restoreAllEmptiesAndNotifiesOnlyWhenNeeded()
    {
        BannerDismissals d;
        QSignalSpy changed(&d, &BannerDismissals::changed);
        d.restoreAll();
        QCOMPARE(changed.count(), 0);
        d.dismiss(QStringLiteral("kill_switch"));
        d.dismiss(QStringLiteral("trial"));
        d.restoreAll();
        // Two dismissals and one restore give three signals: restoring sends one signal for the
        // whole set, not one per banner.
        QCOMPARE(changed.count(), 3);
        QVERIFY(!d.isHidden(QStringLiteral("kill_switch")));
        QVERIFY(!d.isHidden(QStringLiteral("trial")));
    }

    // Only hidden and paused count as background. Passing through inactive or detached before a
    // resume restores nothing, and neither does going to the background without resuming.
    void lifecycle_data()
    {
        QTest::addColumn<QList<State>>("sequence");
        QTest::addColumn<bool>("restored");
        QTest::newRow("hidden, resumed") << QList<State>{State::hidden, State::resumed} << true;
        QTest::newRow("paused, resumed") << QList<State>{State::paused, State::resumed} << true;
        QTest::newRow("inactive, hidden, paused, resumed")
            << QList<State>{State::inactive, State::hidden, State::paused, State::resumed} << true;
        QTest::newRow("inactive, resumed")
            << QList<State>{State::inactive, State::resumed} << false;
        QTest::newRow("resumed alone") << QList<State>{State::resumed} << false;
        QTest::newRow("detached, resumed")
            << QList<State>{State::detached, State::resumed} << false;
        QTest::newRow("hidden, not yet resumed")
            << QList<State>{State::hidden, State::inactive} << false;
    }
    void lifecycle()
    {
        QFETCH(QList<State>, sequence);
        QFETCH(bool, restored);
        // The host is declared before the dismissals that observe it, so it outlives them.
        FakeAppLifecycle host;
        BannerDismissals d(&host);
        d.dismiss(QStringLiteral("update"));
        d.dismiss(QStringLiteral("subscription"));
        // The spy starts after both dismissals, so its count covers the restore alone.
        QSignalSpy changed(&d, &BannerDismissals::changed);
        for (State s : sequence)
            host.report(s);
        QCOMPARE(d.isHidden(QStringLiteral("update")), !restored);
        QCOMPARE(d.isHidden(QStringLiteral("subscription")), !restored);
        QCOMPARE(changed.count(), restored ? 1 : 0);
    }

    // The resume must clear the background mark. If it stayed set, the second resume would bring
    // back a banner closed while the app was in front.
    void aSecondResumeRestoresNothingMore()
    {
        FakeAppLifecycle host;
        BannerDismissals d(&host);
        host.report(State::hidden);
        host.report(State::resumed);
        QVERIFY(!d.backgrounded());
        d.dismiss(QStringLiteral("update"));
        host.report(State::resumed);
        QVERIFY(d.isHidden(QStringLiteral("update")));
    }
};

QTEST_GUILESS_MAIN(TestBannerDismissals)
#include "tst_banner_dismissals.moc"
