/*
 * Steps StagedBuild objects through event loop turns by hand and checks which stages ran, in what
 * order and how many in a turn. The stages are lambdas that append to a list in the test, and that
 * list is what the checks read. Each build has a widget as its parent and is destroyed with it.
 * Other tests let two builds compete for turns, delete the parent part way, or run what is left at
 * once with finish and finishAll.
 */
#include "widgets/staged_build.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <memory>

// A screen built over several turns: its stages in order, one a turn, none after the screen is
// gone, and all at once when asked.
class TestStagedBuild final : public QObject
{
    Q_OBJECT

private slots:
    void stagesRunInOrderOneATurn()
    {
        QWidget screen;
        QList<int> ran;
        auto *build = new StagedBuild({[&] { ran.append(1); }, [&] { ran.append(2); },
                                       [&] {
                                           ran.append(3);
                                       }},
                                      &screen);
        const QSignalSpy finished(build, &StagedBuild::finished);
        QVERIFY(ran.isEmpty()); // the screen's own first stage has this turn to itself
        qsizetype before = 0;
        // The limit of 100 turns makes a build that never finishes fail the comparison below
        // instead of hanging the test.
        for (int turn = 0; turn < 100 && !build->isFinished(); ++turn) {
            QCoreApplication::processEvents();
            QVERIFY2(ran.size() - before <= 1, "two stages in one turn");
            before = ran.size();
        }
        QCOMPARE(ran, QList<int>({1, 2, 3}));
        QCOMPARE(finished.count(), 1);
    }

    void buildsUnderWayShareTheTurnsNewestFirst()
    {
        // A page opened over a tab still being built.
        QWidget tab;
        QWidget page;
        QStringList ran;
        // The returned stage runs long after this call has returned, so it copies the name pointer
        // and refers only to the list, which outlives the builds' turns.
        const auto stage = [&ran](const char *name) {
            return [&ran, name] {
                ran.append(QString::fromLatin1(name));
            };
        };
        new StagedBuild({stage("tab 1"), stage("tab 2"), stage("tab 3")}, &tab);
        while (ran.isEmpty())
            QCoreApplication::processEvents();
        new StagedBuild({stage("page 1"), stage("page 2")}, &page);
        qsizetype before = ran.size();
        // Five is the three tab stages and the two page stages together.
        for (int turn = 0; turn < 100 && ran.size() < 5; ++turn) {
            QCoreApplication::processEvents();
            QVERIFY2(ran.size() - before <= 1, "two stages in one turn");
            before = ran.size();
        }
        // The turn already queued as the page starts is the tab's; then the page comes first.
        QCOMPARE(ran, QStringList({QStringLiteral("tab 1"), QStringLiteral("tab 2"),
                                   QStringLiteral("page 1"), QStringLiteral("page 2"),
                                   QStringLiteral("tab 3")}));
    }

    void deletedMidBuild_data()
    {
        // deletedAfter is the number of stages that may run before the screen goes, and so also
        // the final length of the list.
        QTest::addColumn<int>("deletedAfter");
        QTest::addColumn<bool>("byItsOwnStage");
        QTest::newRow("before the first turn") << 0 << false;
        QTest::newRow("between two turns") << 1 << false;
        QTest::newRow("by a stage") << 2 << true;
    }
    void deletedMidBuild()
    {
        QFETCH(int, deletedAfter);
        QFETCH(bool, byItsOwnStage);
        auto screen = std::make_unique<QWidget>();
        QList<int> ran;
        const auto stage = [&](int n) {
            // n is copied because it is a parameter of the outer lambda and is gone by the time
            // the stage runs; the rest refers to locals of the test.
            return [&, n] {
                ran.append(n);
                // The build is a child of the screen, so this deletes it while its own stage is
                // still running. It must not touch its members once the stage returns.
                if (byItsOwnStage && n == deletedAfter)
                    screen.reset();
            };
        };
        QPointer<StagedBuild> build(
            new StagedBuild({stage(1), stage(2), stage(3), stage(4)}, screen.get()));
        // With 0 the loop is skipped and the screen goes before any turn; with 1 it stops after
        // the first stage. In the last row stage 2 has already deleted the screen, and the reset
        // below does nothing.
        while (screen && ran.size() < deletedAfter)
            QCoreApplication::processEvents();
        screen.reset();
        QVERIFY(!build);
        // Gives a turn that was queued before the deletion the chance to run a stage it should
        // not.
        for (int turn = 0; turn < 10; ++turn)
            QCoreApplication::processEvents();
        QCOMPARE(ran.size(), deletedAfter);
    }

    void finishRunsTheRestAtOnce()
    {
        QWidget screen;
        QList<int> ran;
        auto *build = new StagedBuild({[&] { ran.append(1); }, [&] { ran.append(2); },
                                       [&] {
                                           ran.append(3);
                                       }},
                                      &screen);
        const QSignalSpy finished(build, &StagedBuild::finished);
        while (ran.isEmpty())
            QCoreApplication::processEvents();
        build->finish();
        // No events are processed since finish, so stages 2 and 3 must have run inside that call.
        QCOMPARE(ran, QList<int>({1, 2, 3}));
        QVERIFY(build->isFinished());
        QCOMPARE(finished.count(), 1);
        // The turns already queued find nothing left to run.
        for (int turn = 0; turn < 10; ++turn)
            QCoreApplication::processEvents();
        QCOMPARE(ran.size(), 3);
        QCOMPARE(finished.count(), 1);
    }

    void finishAllFinishesNestedBuilds()
    {
        // A section built in stages of its own, started by a stage of its screen.
        QWidget screen;
        auto *section = new QWidget(&screen);
        QStringList ran;
        new StagedBuild({[&] { ran.append(QStringLiteral("screen 1")); },
                         [&] {
                             ran.append(QStringLiteral("screen 2"));
                             new StagedBuild({[&] { ran.append(QStringLiteral("section 1")); },
                                              [&] {
                                                  ran.append(QStringLiteral("section 2"));
                                              }},
                                             section);
                         }},
                        &screen);
        // The section's build does not exist yet when this call starts; it is made by the screen's
        // second stage. One pass over the builds present at the start would miss it.
        StagedBuild::finishAll(&screen);
        QCOMPARE(ran, QStringList({QStringLiteral("screen 1"), QStringLiteral("screen 2"),
                                   QStringLiteral("section 1"), QStringLiteral("section 2")}));
        // The search is recursive, so it covers builds below the section as well as the screen's
        // own.
        const QList<StagedBuild *> builds = screen.findChildren<StagedBuild *>();
        QVERIFY(std::all_of(builds.cbegin(), builds.cend(),
                            [](const StagedBuild *b) { return b->isFinished(); }));
    }
};

QTEST_MAIN(TestStagedBuild)
#include "tst_staged_build.moc"
