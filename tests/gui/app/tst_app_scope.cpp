#include "support/app_scope_rig.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

using Holder = AppScope::Holder;

namespace {

// Kept in enum order, because it is compared directly with the list from createdHolders().
const QList<Holder> kEager{Holder::tunnel, Holder::splitTunnel, Holder::lock};

// Walks the enum from tunnel to lock, so the result is in enum order whatever the order of
// creation. It relies on those two being the first and last values: a holder outside that range
// would go unnoticed.
QList<Holder> createdHolders(const AppScope &scope)
{
    QList<Holder> out;
    for (int i = int(Holder::tunnel); i <= int(Holder::lock); ++i) {
        if (scope.created(Holder(i)))
            out.append(Holder(i));
    }
    return out;
}

// Lets a table row name the holder to read. The getters' results are dropped because the call
// itself is what creates the holder. There is no default case, so a compiler that checks switches
// can point out a new enum value.
void readHolder(AppScope &scope, Holder holder)
{
    switch (holder) {
    case Holder::tunnel:
        scope.tunnel();
        break;
    case Holder::splitTunnel:
        scope.splitTunnel();
        break;
    case Holder::account:
        scope.account();
        break;
    case Holder::policy:
        scope.policy();
        break;
    case Holder::support:
        scope.support();
        break;
    case Holder::announcements:
        scope.announcements();
        break;
    case Holder::updates:
        scope.updates();
        break;
    case Holder::brand:
        scope.brand();
        break;
    case Holder::bannerDismissals:
        scope.bannerDismissals();
        break;
    case Holder::theme:
        scope.theme();
        break;
    case Holder::locale:
        scope.locale();
        break;
    case Holder::onboarding:
        scope.onboarding();
        break;
    case Holder::lock:
        scope.lock();
        break;
    }
}

} // namespace

class TstAppScope final : public QObject
{
    Q_OBJECT

private slots:
    void onlyTheEagerHoldersExistAtTheStart()
    {
        AppScopeRig rig;
        AppScope &scope = rig.scope();
        QCOMPARE(createdHolders(scope), kEager);
        // The eager holders are linked and load by themselves.
        QCOMPARE(scope.tunnel().configs().size(), 0);
        // The lock loads over later turns of the event loop, hence the wait. The holders are
        // compared again afterwards to show that loading created no further one.
        QTRY_VERIFY(scope.lock().loaded());
        QCOMPARE(createdHolders(scope), kEager);
    }

    void heldLoadsWaitForTheStartAndThenRunInOrder()
    {
        AppScopeRig rig;
        AppScopeSeams seams = rig.seams();
        seams.holdLoads = true;
        // The seams are moved into the scope here, so holdLoads has to be set before this line.
        // The scope is declared after the rig and is therefore destroyed before the stores it was
        // given.
        AppScope scope(rig.prefs, rig.secrets, std::move(seams));
        // What the window reads exists, but nothing reads the secure store or calls the core.
        AccountProvider &account = scope.account();
        scope.brand();
        // Gives a load that was wrongly queued the time to run. Without these turns the checks
        // below would pass merely because nothing had had a chance to start.
        QTest::qWait(20);
        QVERIFY(scope.loadsHeld());
        QVERIFY(rig.secrets.calls.isEmpty());
        QVERIFY(!account.loaded());
        QVERIFY(!scope.lock().loaded());
        QCOMPARE(rig.core.journal().size(), 0);

        scope.startLoads();
        // The hold ends within startLoads() itself, while the loads finish in later turns and have
        // to be waited for.
        QVERIFY(!scope.loadsHeld());
        QTRY_VERIFY(account.loaded());
        QTRY_VERIFY(scope.lock().loaded());
        QVERIFY(!rig.secrets.calls.isEmpty());
        // A holder created now loads at once.
        QVERIFY(scope.policy().isPolling());
        scope.tunnel().dispose();
    }

    // The second column lists what the read adds to the eager holders, including the holder read.
    // The eager ones have no row: reading them creates nothing, so there would be no last signal
    // to look at.
    void readingAHolderCreatesItAndWhatItFollows_data()
    {
        QTest::addColumn<Holder>("read");
        QTest::addColumn<QList<Holder>>("alsoCreated");
        QTest::newRow("account") << Holder::account << QList<Holder>{Holder::account};
        QTest::newRow("policy") << Holder::policy << QList<Holder>{Holder::account, Holder::policy};
        QTest::newRow("support") << Holder::support
                                 << QList<Holder>{Holder::account, Holder::support};
        QTest::newRow("announcements")
            << Holder::announcements << QList<Holder>{Holder::account, Holder::announcements};
        QTest::newRow("updates") << Holder::updates
                                 << QList<Holder>{Holder::account, Holder::updates};
        QTest::newRow("brand") << Holder::brand << QList<Holder>{Holder::account, Holder::brand};
        QTest::newRow("banner dismissals")
            << Holder::bannerDismissals << QList<Holder>{Holder::bannerDismissals};
        QTest::newRow("theme") << Holder::theme << QList<Holder>{Holder::theme};
        QTest::newRow("locale") << Holder::locale << QList<Holder>{Holder::locale};
        QTest::newRow("onboarding") << Holder::onboarding << QList<Holder>{Holder::onboarding};
    }

    void readingAHolderCreatesItAndWhatItFollows()
    {
        QFETCH(Holder, read);
        QFETCH(QList<Holder>, alsoCreated);
        AppScopeRig rig;
        AppScope &scope = rig.scope();
        // The spy starts once the scope exists, so it counts only holders created by the reads
        // below.
        QSignalSpy created(&scope, &AppScope::holderCreated);

        readHolder(scope, read);
        // Sorting restores enum order, as createdHolders() gives it: for the policy row, lock
        // moves from third place to behind account and policy.
        QList<Holder> expected = kEager + alsoCreated;
        std::sort(expected.begin(), expected.end());
        QCOMPARE(createdHolders(scope), expected);
        QCOMPARE(created.size(), alsoCreated.size());
        // The holder read is announced last, after the one it follows: reading policy gives two
        // signals, account and then policy.
        QCOMPARE(created.last().at(0).value<Holder>(), read);

        // A second read creates nothing more.
        readHolder(scope, read);
        QCOMPARE(created.size(), alsoCreated.size());
    }

    void latenciesArePersistedInTheScopesStore()
    {
        AppScopeRig rig;
        AppScope &scope = rig.scope();
        scope.latencies().record(QStringLiteral("node-1"), 42);
        // The match stops right after the value 42, so whatever else the entry stores behind it is
        // left open.
        QVERIFY(rig.prefs.string(QStringLiteral("node_latency_ms"))
                    .value_or(QString())
                    .contains(u"\"node-1\":{\"ms\":42"));

        // A scope that is gone leaves no store behind in the shared latencies.
        rig.holder.reset();
        // The entry written for node-1 has to go first. Only then does a missing key prove that
        // recording node-2 wrote nothing.
        QVERIFY(rig.prefs.remove(QStringLiteral("node_latency_ms")));
        rig.latency.record(QStringLiteral("node-2"), 7);
        QVERIFY(!rig.prefs.contains(QStringLiteral("node_latency_ms")));
    }

    void thePolicyHolderAndItsPollWaitForTheFirstRead()
    {
        AppScopeRig rig;
        AppScope &scope = rig.scope();
        scope.support();
        scope.brand();
        // Support and brand both bring the account holder with them, yet neither may bring policy,
        // whose polling starts with its creation.
        QVERIFY(!scope.created(Holder::policy));
        PolicyProvider &policy = scope.policy();
        QVERIFY(policy.isPolling());
    }

    void attachedHoldersFollowEveryAccountChange()
    {
        AppScopeRig rig;
        QVERIFY(rig.started);
        AppScope &scope = rig.scope();
        SupportProvider &support = scope.support();
        AnnouncementProvider &announcements = scope.announcements();
        UpdateProvider &updates = scope.updates();
        scope.brand();
        scope.policy();
        QCOMPARE(support.account(), &scope.account());
        QVERIFY(!support.polling());

        // A loaded account without a session already causes an attachment, but support must not
        // poll until someone is signed in.
        rig.loadedAccount();
        QTRY_VERIFY(scope.attachments() >= 1);
        QVERIFY(!support.polling());
        QCOMPARE(updates.serviceBaseUrl(), rig.sim.primaryBaseUrl());

        // Every notification of the account holder reaches the holders in a later turn.
        AccountProvider &account = scope.account();
        QSignalSpy notified(&account, &AccountProvider::changed);
        // Taken before signing in, so that the growth awaited below can only come from account
        // changes after this point.
        const int before = scope.attachments();
        rig.signedIn();
        QVERIFY(!notified.isEmpty());
        QTRY_VERIFY(scope.attachments() > before);
        QVERIFY(support.polling());
        QVERIFY(announcements.polling());

        const int signedInAttachments = scope.attachments();
        awaitTask(account.logout());
        QVERIFY(!account.session());
        QTRY_VERIFY(scope.attachments() > signedInAttachments);
        // The session is gone once the logout task ends, but polling is checked only after the
        // next attachment, which is what tells the holders.
        QVERIFY(!support.polling());
        QVERIFY(!announcements.polling());
        rig.drain();
    }

    void notificationsOfOneTurnGiveOneAttachment()
    {
        AppScopeRig rig;
        AppScope &scope = rig.scope();
        scope.support();
        AccountProvider &account = rig.loadedAccount();
        QTRY_VERIFY(scope.attachments() >= 1);
        // Lets attachments still pending from the account load finish, so that they are counted in
        // "before" and not mistaken for the one under test.
        QTest::qWait(20);
        const int before = scope.attachments();
        emit account.changed();
        emit account.changed();
        QCOMPARE(scope.attachments(), before); // not within the notification itself
        QTRY_COMPARE(scope.attachments(), before + 1);
        // Waits for a possible second attachment. With a count of 1 before, two signals must give
        // 1 at once, then 2, and still 2 after this pause.
        QTest::qWait(20);
        QCOMPARE(scope.attachments(), before + 1);
    }
};

QTEST_MAIN(TstAppScope)
#include "tst_app_scope.moc"
