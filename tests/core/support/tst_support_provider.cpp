#include "support/support_provider.h"

#include "core/account/account_rig.h"
#include "support/fake_app_lifecycle.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

constexpr auto kPoll = 60ms; // stands for the 60 s poll

// A support holder beside a signed-in account holder on the simulator.
struct SupportRig
{
    SupportRig()
    {
        SupportProviderSeams seams;
        seams.lifecycle = &lifecycle;
        seams.pollInterval = kPoll;
        holder = std::make_unique<SupportProvider>(seams);
    }

    void setUnread(int count)
    {
        auto &tickets = account.sim.state().tickets();
        if (tickets.isEmpty()) {
            SimTicket t;
            t.id = QStringLiteral("tkt_1");
            t.number = 1;
            t.accountId = account.accountId;
            tickets.append(t);
        }
        tickets.first().unreadForUser = count;
    }

    int requests() const
    {
        return int(account.sim.journalFor(QStringLiteral("/v1/support/unread-count")).size());
    }

    AccountRig account;
    FakeAppLifecycle lifecycle;
    std::unique_ptr<SupportProvider> holder;
};

} // namespace

class TestSupportProvider final : public QObject
{
    Q_OBJECT

private slots:
    void signedInAttachFetchesAtOnce()
    {
        // A poll far beyond the test, so any request is the attach's own, however slow the
        // machine is.
        SupportRig rig;
        SupportProviderSeams seams;
        seams.lifecycle = &rig.lifecycle;
        seams.pollInterval = 1h;
        rig.holder = std::make_unique<SupportProvider>(seams);
        AccountProvider &a = rig.account.signedIn();
        rig.setUnread(2);
        SupportProvider &s = *rig.holder;
        QSignalSpy changed(&s, &SupportProvider::changed);
        s.attachAccount(a);
        QVERIFY(s.polling());
        QVERIFY(s.observingLifecycle());
        QTRY_COMPARE_WITH_TIMEOUT(s.unreadCount(), 2, 2000);
        QCOMPARE(rig.requests(), 1);
        QCOMPARE(changed.size(), 1);

        // The same signed-in holder again (after one of its notifications) adds no request.
        s.attachAccount(a);
        QTest::qWait(50);
        QCOMPARE(rig.requests(), 1);
        QVERIFY(s.polling());
    }

    void pollGoesOnAcrossReattach()
    {
        SupportRig rig;
        AccountProvider &a = rig.account.signedIn();
        rig.setUnread(2);
        SupportProvider &s = *rig.holder;
        QSignalSpy changed(&s, &SupportProvider::changed);
        s.attachAccount(a);
        QTRY_COMPARE_WITH_TIMEOUT(s.unreadCount(), 2, 2000);
        s.attachAccount(a);
        const int before = rig.requests();
        QTRY_VERIFY_WITH_TIMEOUT(rig.requests() >= before + 2, 2000);
        QCOMPARE(changed.size(), 1); // equal counts notify nobody
        rig.setUnread(5);
        QTRY_COMPARE_WITH_TIMEOUT(s.unreadCount(), 5, 2000);
        QCOMPARE(changed.size(), 2);
    }

    void attachedWhileSignedOutStaysIdle()
    {
        SupportRig rig;
        AccountProvider &a = rig.account.load();
        rig.account.sim.clearJournal();
        rig.holder->attachAccount(a);
        QVERIFY(!rig.holder->polling());
        QVERIFY(!rig.holder->observingLifecycle());
        rig.lifecycle.report(AppLifecycleState::resumed);
        awaitTask(rig.holder->refresh());
        QTest::qWait(3 * int(kPoll.count()));
        QCOMPARE(rig.requests(), 0);
        QCOMPARE(rig.holder->unreadCount(), 0);
    }

    void resumeRefreshesAndFailuresKeepTheCount()
    {
        SupportRig rig;
        SupportProviderSeams seams;
        seams.lifecycle = &rig.lifecycle;
        seams.pollInterval = 1h; // only resumes and explicit refreshes here
        rig.holder = std::make_unique<SupportProvider>(seams);
        AccountProvider &a = rig.account.signedIn();
        rig.setUnread(3);
        rig.holder->attachAccount(a);
        QTRY_COMPARE_WITH_TIMEOUT(rig.holder->unreadCount(), 3, 2000);
        rig.lifecycle.report(AppLifecycleState::paused);
        rig.lifecycle.report(AppLifecycleState::inactive);
        QTest::qWait(20);
        QCOMPARE(rig.requests(), 1);
        rig.setUnread(4);
        rig.lifecycle.report(AppLifecycleState::resumed);
        QTRY_COMPARE_WITH_TIMEOUT(rig.holder->unreadCount(), 4, 2000);
        QCOMPARE(rig.requests(), 2);

        SimFault refused;
        refused.kind = SimFault::Kind::Status;
        refused.status = 503;
        refused.path = QStringLiteral("/v1/support/unread-count");
        rig.account.sim.addFault(refused);
        QSignalSpy changed(rig.holder.get(), &SupportProvider::changed);
        awaitTask(rig.holder->refresh());
        QCOMPARE(rig.holder->unreadCount(), 4);
        QCOMPARE(changed.size(), 0);
    }

    void signingOutStopsEverything()
    {
        SupportRig rig;
        AccountProvider &a = rig.account.signedIn();
        rig.setUnread(3);
        SupportProvider &s = *rig.holder;
        s.attachAccount(a);
        QTRY_COMPARE_WITH_TIMEOUT(s.unreadCount(), 3, 2000);
        QSignalSpy changed(&s, &SupportProvider::changed);
        awaitTask(a.logout());
        s.attachAccount(a);
        QCOMPARE(s.unreadCount(), 0);
        QCOMPARE(changed.size(), 1);
        QVERIFY(!s.polling());
        QVERIFY(!s.observingLifecycle());
        rig.account.drain();
        const int before = rig.requests();
        rig.lifecycle.report(AppLifecycleState::resumed);
        QTest::qWait(4 * int(kPoll.count()));
        QCOMPARE(rig.requests(), before);

        // Signing in again starts the poll and fetches at once.
        QVERIFY(
            awaitTask(a.login(AccountRig::email(), QStringLiteral("en"), AccountRig::password())));
        s.attachAccount(a);
        QVERIFY(s.polling());
        QTRY_COMPARE_WITH_TIMEOUT(s.unreadCount(), 3, 2000);
    }

    void disposeStopsPolling()
    {
        SupportRig rig;
        AccountProvider &a = rig.account.signedIn();
        rig.holder->attachAccount(a);
        QTRY_VERIFY_WITH_TIMEOUT(rig.requests() >= 1, 2000);
        rig.holder->dispose();
        QVERIFY(!rig.holder->polling());
        rig.account.drain();
        const int before = rig.requests();
        QTest::qWait(3 * int(kPoll.count()));
        QCOMPARE(rig.requests(), before);
    }
};

QTEST_GUILESS_MAIN(TestSupportProvider)
#include "tst_support_provider.moc"
