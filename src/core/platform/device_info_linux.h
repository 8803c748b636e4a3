#pragma once

#include "platform/device_info.h"

// Linux device facts: an id of this application derived from the systemd machine id (the raw
// id must not leave the machine), the distribution's pretty name and the host name.
class LinuxDeviceInfo final : public DeviceInfo
{
public:
    explicit LinuxDeviceInfo(QString machineIdPath = QStringLiteral("/etc/machine-id"));

    // The application-specific id of a 16-byte machine id, as 32 hex digits.
    static QString applicationSpecificId(const QByteArray &machineId);

    std::optional<QString> machineId() const override;
    std::optional<QString> productName() const override;
    std::optional<QString> computerName() const override;

private:
    QString m_machineIdPath;
};
