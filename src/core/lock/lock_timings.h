#pragma once

#include "lock/pin_hash.h"

#include <chrono>

// The app lock's costs and waits; tests make them small.
struct LockTimings
{
    // PBKDF2 rounds of a newly stored PIN: what one check costs (about a quarter of a second).
    int pinIterations = PinHash::defaultIterations;
    // Wrong PIN entries in a row that cost nothing.
    int freeWrongPins = 5;
    // The wait before the attempt after those, doubled for each further wrong entry up to the
    // longest.
    std::chrono::milliseconds firstPinWait = std::chrono::seconds(30);
    std::chrono::milliseconds longestPinWait = std::chrono::minutes(15);
};
