#include "widgets/staged_build.h"

#include <QPointer>
#include <QTimer>

#include <utility>

StagedBuild::StagedBuild(QList<Stage> stages, QObject *screen)
    : QObject(screen)
    , m_stages(std::move(stages))
{
    queueNext();
}

StagedBuild::~StagedBuild() = default;

void StagedBuild::queueNext()
{
    if (isFinished())
        return;
    // A zero timer, not a posted call: the loop paints between two timers, so each stage has a
    // turn and a frame of its own.
    QTimer::singleShot(0, this, [this] {
        QPointer<StagedBuild> self(this);
        runNext();
        if (self)
            queueNext();
    });
}

void StagedBuild::runNext()
{
    if (isFinished())
        return;
    // Counted before it runs: a stage may finish the build itself, or delete the screen.
    const Stage stage = std::exchange(m_stages[m_next], {});
    ++m_next;
    QPointer<StagedBuild> self(this);
    stage();
    if (self && isFinished() && !m_announced) {
        m_announced = true;
        emit finished();
    }
}

void StagedBuild::finish()
{
    QPointer<StagedBuild> self(this);
    while (self && !isFinished())
        runNext();
}

void StagedBuild::finishAll(QObject *root)
{
    if (!root)
        return;
    // A stage may start a build of its own: look again until none is left.
    for (bool again = true; again;) {
        again = false;
        QList<QPointer<StagedBuild>> builds;
        if (auto *own = qobject_cast<StagedBuild *>(root))
            builds.append(own);
        for (StagedBuild *build : root->findChildren<StagedBuild *>())
            builds.append(build);
        for (const QPointer<StagedBuild> &build : std::as_const(builds)) {
            if (build && !build->isFinished()) {
                build->finish();
                again = true;
            }
        }
    }
}
