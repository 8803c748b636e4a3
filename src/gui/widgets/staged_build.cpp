#include "widgets/staged_build.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <utility>

namespace {
// The builds under way, oldest first, and the turns queued for them.
struct Turns
{
    QList<QPointer<StagedBuild>> pending;
    quint64 queued = 0;     // the last turn queued
    QPointer<QTimer> timer; // active while a turn is queued and has not run yet
};

Turns &turns()
{
    static Turns all;
    return all;
}
} // namespace

StagedBuild::StagedBuild(QList<Stage> stages, QObject *screen)
    : QObject(screen)
    , m_stages(std::move(stages))
    , m_firstTurn(turns().queued + 1)
{
    queueNext();
}

StagedBuild::~StagedBuild() = default;

StagedBuild *StagedBuild::once(QList<Stage> stages, QObject *screen)
{
    auto *build = new StagedBuild(std::move(stages), screen);
    connect(build, &StagedBuild::finished, build, &QObject::deleteLater);
    return build;
}

void StagedBuild::queueNext()
{
    if (isFinished())
        return;
    if (!turns().pending.contains(this))
        turns().pending.append(this);
    scheduleTurn();
}

void StagedBuild::scheduleTurn()
{
    Turns &all = turns();
    if (!all.timer) {
        // A started zero timer, not a posted call (which QTimer::singleShot(0) makes): the calls
        // posted during one pass of the loop all run in its next pass, one after the other, while
        // a timer started now runs after the timers and events already due, so each stage has a
        // turn and a frame of its own.
        all.timer = new QTimer(QCoreApplication::instance());
        all.timer->setSingleShot(true);
        all.timer->setInterval(0);
        QObject::connect(all.timer, &QTimer::timeout, all.timer, [] { runTurn(turns().queued); });
    }
    if (all.timer->isActive())
        return;
    ++all.queued;
    all.timer->start();
}

void StagedBuild::runTurn(quint64 turn)
{
    QList<QPointer<StagedBuild>> &pending = turns().pending;
    pending.removeIf(
        [](const QPointer<StagedBuild> &build) { return !build || build->isFinished(); });
    for (auto it = pending.crbegin(); it != pending.crend(); ++it) {
        if ((*it)->m_firstTurn <= turn) {
            // Held apart: the stage may start or end builds.
            const QPointer<StagedBuild> build = *it;
            build->runNext();
            break;
        }
    }
    pending.removeIf(
        [](const QPointer<StagedBuild> &build) { return !build || build->isFinished(); });
    if (!pending.isEmpty())
        scheduleTurn();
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
