#pragma once

#include <chrono>

// Every duration of a speed test, with the protocol's defaults; tests scale them together with
// the stand-in endpoint's seconds.
struct SpeedTestTimings
{
    std::chrono::milliseconds directConnectLimit{10'000};
    std::chrono::milliseconds socksConnectLimit{5'000};
    std::chrono::milliseconds socksGreetingLimit{5'000};
    std::chrono::milliseconds socksReplyLimit{10'000};
    std::chrono::milliseconds echoLimit{5'000};
    std::chrono::milliseconds echoPause{80};
    std::chrono::milliseconds reportInterval{250};
    // The duration the header announces for a transfer phase; fractions are measured against it.
    std::chrono::milliseconds transferLength{8'000};
    std::chrono::milliseconds downloadDeadline{12'000};
    std::chrono::milliseconds downloadLimit{14'000};
    std::chrono::milliseconds uploadLength{8'000};
    std::chrono::milliseconds uploadCountLimit{3'000};
};
