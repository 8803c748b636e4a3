#pragma once

#include "control_plane_sim.h"
#include "turning_wait.h"
#include "util/async.h"

#include <QTest>
#include <QThreadPool>

#include <chrono>

// Lets requests nobody waits for reach the simulator and finish, with the work they hand to
// background workers: two quiet spells in a row with no new request and no busy worker, since on
// a loaded machine one answer can take longer than a spell to start the next request.
inline void settleSimulator(const ControlPlaneSim &sim,
                            std::chrono::milliseconds quiet = std::chrono::milliseconds(25))
{
    int calm = 0;
    for (int i = 0; i < 100 && calm < 2; ++i) {
        const qsizetype seen = sim.journal().size();
        turnFor(int(quiet.count()));
        const bool idle = seen == sim.journal().size() && workerPool().activeThreadCount() == 0;
        calm = idle ? calm + 1 : 0;
    }
}
