#pragma once

#include <chrono>

// A steady clock for animations: time that never jumps with the wall clock. Tests inject a
// manual one and move it frame by frame.
class MonotonicClock
{
public:
    virtual ~MonotonicClock() = default;
    virtual std::chrono::nanoseconds now() const = 0;

    // The process's steady clock.
    static const MonotonicClock &steady();
};
