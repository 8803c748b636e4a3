#pragma once

#include "platform/reduced_motion_reader.h"

// The host's request to reduce motion as a test sets it; nothing means the host has no setting.
class FakeReducedMotionReader final : public ReducedMotionReader
{
    Q_OBJECT

public:
    QCoro::Task<std::optional<bool>> read() override
    {
        ++reads;
        co_return value;
    }
    // Sets the value and announces it, as the host does.
    void announce(std::optional<bool> v)
    {
        value = v;
        emit settingChanged();
    }

    std::optional<bool> value;
    int reads = 0;
};
