#pragma once

#include "platform/host_brightness_reader.h"

// The host's light/dark setting as a test sets it; nothing means unreadable.
class FakeHostBrightnessReader final : public HostBrightnessReader
{
public:
    QCoro::Task<std::optional<HostBrightness>> read() override
    {
        ++reads;
        co_return value;
    }

    std::optional<HostBrightness> value;
    int reads = 0;
};
