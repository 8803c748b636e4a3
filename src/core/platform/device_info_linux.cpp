#include "platform/device_info_linux.h"

#include <QCryptographicHash>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QSysInfo>

namespace {
// This application's id for deriving its own machine id. It identifies the application, it is
// no secret: the derived id only keeps the raw machine id (which must not leave the machine)
// from being sent or linked across applications.
constexpr char kApplicationId[] = "7fa007f3b4164a919cdd744dffcccae4";

// The 16 bytes of a machine id written as 32 hex digits (or as a UUID with dashes).
std::optional<QByteArray> machineIdBytes(QString text)
{
    if (text.size() == 36)
        text.remove(u'-');
    if (text.size() != 32)
        return std::nullopt;
    for (const QChar c : text) {
        if (!c.isDigit() && !(c.toLower() >= u'a' && c.toLower() <= u'f'))
            return std::nullopt;
    }
    return QByteArray::fromHex(text.toLatin1());
}
} // namespace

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
    const std::optional<QByteArray> raw =
        machineIdBytes(QString::fromUtf8(file.read(256)).trimmed());
    if (!raw)
        return std::nullopt;
    return applicationSpecificId(*raw);
}

QString LinuxDeviceInfo::applicationSpecificId(const QByteArray &machineId)
{
    // As the system's own derivation does: HMAC-SHA256 of the application id keyed with the
    // machine id, cut to 128 bits and marked as a random (version 4) UUID.
    QByteArray id = QMessageAuthenticationCode::hash(QByteArray::fromHex(kApplicationId), machineId,
                                                     QCryptographicHash::Sha256)
                        .left(16);
    id[6] = char((id[6] & 0x0F) | 0x40);
    id[8] = char((id[8] & 0x3F) | 0x80);
    return QString::fromLatin1(id.toHex());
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
