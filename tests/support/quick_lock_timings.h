#pragma once

#include "lock/lock_timings.h"

// PIN keys cheap enough for tests (the product's cost is checked once, in the lock holder's
// test); the waits after wrong PINs stay as in the product, for tests on a manual clock.
inline LockTimings quickLockTimings()
{
    LockTimings timings;
    timings.pinIterations = 1000;
    return timings;
}
