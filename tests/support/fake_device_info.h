#pragma once

#include "platform/device_info.h"

// Device facts chosen by the test; a query counter shows what was asked.
class FakeDeviceInfo final : public DeviceInfo
{
public:
    std::optional<QString> machineId() const override
    {
        ++machineIdQueries;
        return machine;
    }
    std::optional<QString> productName() const override { return product; }
    std::optional<QString> computerName() const override { return computer; }

    std::optional<QString> machine;
    std::optional<QString> product = QStringLiteral("Test OS 1.0");
    std::optional<QString> computer = QStringLiteral("test-host");
    mutable int machineIdQueries = 0;
};
