#include "support/app_scope_rig.h"
#include "support/client_walk.h"

#include "widgets/kit_timings.h"

#include <QTest>

// The whole client walked once as a user would, in its window over the simulated control plane
// and the stand-in core: every step ends where it should, logs nothing it did not mean to, and
// every shown control has a name and someone who answers it.
class TstClientWalk final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { KitTimings::setCurrent(KitTimings().scaled(0.05)); }

    void everyScreenIsReachedAndAnswers()
    {
        AppScopeRig rig;
        QVERIFY(rig.started);
        ClientWalk walk(rig);
        const QStringList problems = walk.walk();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
        const QStringList dead = walk.deadControls();
        QVERIFY2(dead.isEmpty(), qPrintable(u"controls nothing answers:\n" + dead.join(u'\n')));
        rig.drain();
    }
};

QTEST_MAIN(TstClientWalk)
#include "tst_client_walk.moc"
