/*
 * Turns a D-Bus sleep signal into a direct call on the host channel, whose answer is ignored.
 */
#include "platform/logind_sleep_source.h"

#include "platform/host_channel.h"

#include <QDBusConnection>

LogindSleepSource::LogindSleepSource(HostChannel &channel, QObject *parent)
    : QObject(parent)
    , m_channel(channel)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return;
    // The slot is matched by its text signature, so renaming it or changing its parameter still
    // compiles but leaves m_listening false.
    m_listening = bus.connect(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
        SLOT(onPrepareForSleep(bool)));
}

void LogindSleepSource::onPrepareForSleep(bool goingDown)
{
    m_channel.invokeMethod(goingDown ? QStringLiteral("willSleep") : QStringLiteral("wake"));
}
