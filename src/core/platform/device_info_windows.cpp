/*
 * Reads the machine's identity facts afresh from the registry and the environment on each call; a
 * blank name falls back to Qt's own answer, while a blank identifier gives nothing.
 */
#include "platform/device_info_windows.h"

#ifdef Q_OS_WIN

#include <QSettings>
#include <QSysInfo>

std::optional<QString> WindowsDeviceInfo::machineId() const
{
    // The 64-bit view: a 32-bit build would otherwise read a redirected, empty key.
    QSettings key(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Cryptography"),
                  QSettings::Registry64Format);
    const QString guid = key.value(QStringLiteral("MachineGuid")).toString().trimmed();
    // QSettings yields an invalid variant for a missing key or value, which becomes an empty
    // string, so this one test covers both cases as well as a value of only spaces.
    if (guid.isEmpty())
        return std::nullopt;
    return guid;
}

std::optional<QString> WindowsDeviceInfo::productName() const
{
    QSettings key(
        QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion"),
        QSettings::Registry64Format);
    const QString name = key.value(QStringLiteral("ProductName")).toString().trimmed();
    return name.isEmpty() ? QSysInfo::prettyProductName() : name;
}

std::optional<QString> WindowsDeviceInfo::computerName() const
{
    const QString name = qEnvironmentVariable("COMPUTERNAME").trimmed();
    return name.isEmpty() ? QSysInfo::machineHostName() : name;
}

std::unique_ptr<DeviceInfo> DeviceInfo::createSystem()
{
    return std::make_unique<WindowsDeviceInfo>();
}

#endif
