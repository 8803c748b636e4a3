#pragma once

#include <chrono>

// The durations the banners over the connect screen wait for.
struct BannerTimings
{
    // After the Telegram link was opened, the account and its Telegram state are read again.
    std::chrono::milliseconds telegramRecheck = std::chrono::seconds(12);
};
