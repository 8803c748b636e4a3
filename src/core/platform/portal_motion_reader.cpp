/*
 * Asks the desktop portal for one setting over D-Bus and inverts the answer into a reduce-motion
 * flag. The constructor subscribes to the portal's change signal, and a matching signal only emits
 * settingChanged without passing the value on. The new value reaches a caller through another
 * read(), which sends the Read call and hands the reply to fromEnableAnimations().
 */
#include "platform/portal_motion_reader.h"

#include <QCoroDBus>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

namespace {
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
} // namespace

PortalMotionReader::PortalMotionReader(QString service, int timeoutMs, QObject *parent)
    : ReducedMotionReader(parent)
    , m_service(std::move(service))
    , m_timeoutMs(timeoutMs)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected())
        bus.connect(m_service, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                    SLOT(onSettingChanged(QString, QString, QDBusVariant)));
}

std::optional<bool> PortalMotionReader::fromEnableAnimations(const QVariant &value)
{
    // Read answers a variant inside a variant; unwrap however deep it goes.
    QVariant v = value;
    // A reply of variant(variant(false)) is unwrapped twice to the plain boolean false, which the
    // return below turns into true: reduce motion.
    while (v.metaType() == QMetaType::fromType<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    if (v.metaType() != QMetaType::fromType<bool>())
        return std::nullopt;
    return !v.toBool();
}

QCoro::Task<std::optional<bool>> PortalMotionReader::read()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        co_return std::nullopt;
    QDBusMessage call =
        QDBusMessage::createMethodCall(m_service, kPath, kInterface, QStringLiteral("Read"));
    call << QString::fromLatin1(settingNamespace) << QString::fromLatin1(settingKey);
    QDBusPendingCall pending = bus.asyncCall(call, m_timeoutMs);
    const QDBusMessage reply = co_await pending;
    // A timeout and a D-Bus error both arrive as an error message, so the type check covers both;
    // the second check keeps constFirst() off an empty list.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        co_return std::nullopt;
    co_return fromEnableAnimations(reply.arguments().constFirst());
}

void PortalMotionReader::onSettingChanged(const QString &nameSpace, const QString &key,
                                          const QDBusVariant &)
{
    // The portal sends this signal for its other settings too, so both names must match.
    if (nameSpace == QLatin1String(settingNamespace) && key == QLatin1String(settingKey))
        emit settingChanged();
}
