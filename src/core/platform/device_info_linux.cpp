#include "platform/device_info_linux.h"

#include <QFile>
#include <QSysInfo>

LinuxDeviceInfo::LinuxDeviceInfo(QString machineIdPath)
    : m_machineIdPath(std::move(machineIdPath))
{
}

std::optional<QString> LinuxDeviceInfo::machineId() const
{
    QFile file(m_machineIdPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The file holds 32 hex digits and a newline; anything longer is not a machine id.
    const QString id = QString::fromUtf8(file.read(256)).trimmed();
    if (id.isEmpty())
        return std::nullopt;
    return id;
}

std::optional<QString> LinuxDeviceInfo::productName() const
{
    return QSysInfo::prettyProductName();
}

std::optional<QString> LinuxDeviceInfo::computerName() const
{
    return QSysInfo::machineHostName();
}

#ifndef Q_OS_WIN
std::unique_ptr<DeviceInfo> DeviceInfo::createSystem()
{
    return std::make_unique<LinuxDeviceInfo>();
}
#endif
