#pragma once

#include "speedtest/speed_test_phase.h"

#include <QMetaType>

// One progress event of a running speed test.
struct SpeedTestProgress
{
    SpeedTestPhase phase = SpeedTestPhase::idle;
    double mbps = 0;     // rate of the last measuring interval, 0 when there is none
    double fraction = 0; // 0..1 through the current transfer phase, 0 when there is none

    bool operator==(const SpeedTestProgress &) const = default;
};

Q_DECLARE_METATYPE(SpeedTestProgress)
