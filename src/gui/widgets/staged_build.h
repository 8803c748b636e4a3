#pragma once

#include <QList>
#include <QObject>

#include <functional>

// Builds a screen over several turns of the event loop, so that no turn builds all of it: the
// screen builds what fills its first frame itself and hands the rest here, a section a stage.
// Stages run in the order given, one a turn from the next turn on. The build is a child of the
// screen, so a screen deleted mid-build runs no further stage. Builds under way at once share the
// turns, one stage a turn in all, the newest build's first: a page opened over a tab still being
// built comes before the rest of the tab.
class StagedBuild final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StagedBuild)

public:
    using Stage = std::function<void()>;

    StagedBuild(QList<Stage> stages, QObject *screen);
    ~StagedBuild() override;
    // A build that deletes itself once its last stage has run (or with the screen before).
    static StagedBuild *once(QList<Stage> stages, QObject *screen);

    bool isFinished() const { return m_next >= m_stages.size(); }
    // Runs the stages left now, in order: for a screen that must be whole at once.
    void finish();
    // Finishes every build of `root` and of the objects under it.
    static void finishAll(QObject *root);

signals:
    // The last stage has run.
    void finished();

private:
    void queueNext();
    void runNext();
    // Runs one stage of the newest build that may run in turn `turn`.
    static void runTurn(quint64 turn);
    static void scheduleTurn();

    QList<Stage> m_stages;
    qsizetype m_next = 0;
    // The first turn this build may run in: never the one that is queued as it starts.
    quint64 m_firstTurn = 0;
    bool m_announced = false;
};
