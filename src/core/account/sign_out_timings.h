#pragma once

#include <chrono>

// How long the sign-out tear-down waits for the tunnel to stop and for the VPN profile to go.
struct SignOutTimings
{
    std::chrono::milliseconds disconnectLimit = std::chrono::seconds(6);
    std::chrono::milliseconds profileLimit = std::chrono::seconds(6);
};
