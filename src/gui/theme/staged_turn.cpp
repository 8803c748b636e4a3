#include "theme/staged_turn.h"

#include <QElapsedTimer>

#include <optional>

namespace {
// Steps closer than this ran in one pass: a turn of the loop between them takes longer.
constexpr qint64 kSamePassNs = 300'000;

struct LastStep
{
    QElapsedTimer clock;
    StagedTurn::Owner owner = StagedTurn::Owner::look;
    qint64 endNs = -1;
    // The owner that gave up a pass, whose step comes before the other's next.
    std::optional<StagedTurn::Owner> waiting;
};

LastStep &last()
{
    static LastStep step = [] {
        LastStep first;
        first.clock.start();
        return first;
    }();
    return step;
}
} // namespace

bool StagedTurn::mayRun(Owner owner)
{
    LastStep &step = last();
    if (step.waiting == owner) {
        step.waiting.reset();
        return true;
    }
    // The other gave up a pass for this one: its turn now, once (it may have ended meanwhile).
    if (step.waiting) {
        step.waiting.reset();
        return false;
    }
    if (step.endNs >= 0 && step.owner != owner &&
        step.clock.nsecsElapsed() - step.endNs <= kSamePassNs) {
        step.waiting = owner;
        return false;
    }
    return true;
}

void StagedTurn::ran(Owner owner)
{
    LastStep &step = last();
    step.owner = owner;
    step.endNs = step.clock.nsecsElapsed();
}
