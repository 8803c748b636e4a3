/*
 * Asks the desktop portal over the session bus for the colour scheme and reduces the reply to
 * light or dark. The caller stays suspended until a reply or the time-out. A missing bus, an
 * error, an empty reply or a non-integer value gives no answer instead of a default look.
 */
#include "platform/portal_brightness_reader.h"

#include <QCoroDBus>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

PortalBrightnessReader::PortalBrightnessReader(QString service, int timeoutMs)
    : m_service(std::move(service))
    , m_timeoutMs(timeoutMs)
{
}

std::optional<HostBrightness> PortalBrightnessReader::fromColorScheme(const QVariant &value)
{
    // Read answers a variant inside a variant; unwrap however deep it goes.
    QVariant v = value;
    while (v.canConvert<QDBusVariant>() && v.metaType() == QMetaType::fromType<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    // Testing the stored type first keeps a string or a boolean from being converted to a number
    // and taken for a scheme.
    const QMetaType::Type type = QMetaType::Type(v.metaType().id());
    if (type != QMetaType::UInt && type != QMetaType::Int && type != QMetaType::UChar &&
        type != QMetaType::ULongLong && type != QMetaType::LongLong)
        return std::nullopt;
    // Just 1 means dark: 0 and 2 both give light, as does any other number.
    return v.toLongLong() == 1 ? HostBrightness::dark : HostBrightness::light;
}

QCoro::Task<std::optional<HostBrightness>> PortalBrightnessReader::read()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        co_return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(
        m_service, QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
    call << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
    QDBusPendingCall pending = bus.asyncCall(call, m_timeoutMs);
    const QDBusMessage reply = co_await pending;
    // A time-out also arrives as an error message, so the type test covers it.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        co_return std::nullopt;
    co_return fromColorScheme(reply.arguments().constFirst());
}
