#pragma once

#include <chrono>

// The lock screen's durations; tests shorten them.
struct PinLockTimings
{
    std::chrono::milliseconds dotFill{120};
    std::chrono::milliseconds nudge{100};
    std::chrono::milliseconds shakeHold{350};
    // How often the wait after too many wrong PINs is counted down.
    std::chrono::milliseconds retryTick{1000};
};
