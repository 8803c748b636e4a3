#pragma once

#include <QtGlobal>

#ifdef Q_OS_WIN

#include "platform/device_info.h"

// Windows device facts: MachineGuid from the registry, the product name and the computer name.
class WindowsDeviceInfo final : public DeviceInfo
{
public:
    std::optional<QString> machineId() const override;
    std::optional<QString> productName() const override;
    std::optional<QString> computerName() const override;
};

#endif
