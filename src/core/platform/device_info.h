#pragma once

#include <QString>

#include <memory>
#include <optional>

// Facts about this machine for the device identity. Each query gives nothing when it failed.
class DeviceInfo
{
public:
    virtual ~DeviceInfo() = default;

    // The host's stable machine identifier (Windows: MachineGuid; Linux: an id of this
    // application derived from /etc/machine-id).
    virtual std::optional<QString> machineId() const = 0;
    // The operating system's product name, e.g. "Windows 11 Pro" or "Debian GNU/Linux 12".
    virtual std::optional<QString> productName() const = 0;
    // The computer's name.
    virtual std::optional<QString> computerName() const = 0;

    // The implementation for the host the client was built for.
    static std::unique_ptr<DeviceInfo> createSystem();
};
