#pragma once

#include "util/monotonic_clock.h"

#include <cstdint>

// A steady clock that moves only when the test moves it.
class ManualMonotonicClock final : public MonotonicClock
{
public:
    std::chrono::nanoseconds now() const override { return m_now; }
    void advance(std::chrono::nanoseconds by) { m_now += by; }
    void advanceMs(double ms)
    {
        m_now += std::chrono::nanoseconds(static_cast<std::int64_t>(ms * 1'000'000.0));
    }

private:
    std::chrono::nanoseconds m_now{std::chrono::hours(1)};
};
