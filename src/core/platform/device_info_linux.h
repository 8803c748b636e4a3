#pragma once

#include "platform/device_info.h"

// Linux device facts: the systemd machine id, the distribution's pretty name and the host name.
class LinuxDeviceInfo final : public DeviceInfo
{
public:
    explicit LinuxDeviceInfo(QString machineIdPath = QStringLiteral("/etc/machine-id"));

    std::optional<QString> machineId() const override;
    std::optional<QString> productName() const override;
    std::optional<QString> computerName() const override;

private:
    QString m_machineIdPath;
};
