/*
 * Exposes the standard steady clock as one shared instance; its epoch is arbitrary, so only
 * differences between readings mean anything.
 */
#include "util/monotonic_clock.h"

namespace {
class SteadyClock final : public MonotonicClock
{
public:
    std::chrono::nanoseconds now() const override
    {
        return std::chrono::steady_clock::now().time_since_epoch();
    }
};
} // namespace

const MonotonicClock &MonotonicClock::steady()
{
    static const SteadyClock clock;
    return clock;
}
