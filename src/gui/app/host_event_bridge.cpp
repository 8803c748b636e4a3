/*
 * Turns host events into method calls on the channel. Activation comes through a Qt signal on
 * every platform; sleep and wake come from native messages on Windows, and elsewhere from a logind
 * source given the same channel. The application object must exist before the bridge is built,
 * since the constructor connects to it.
 */
#include "app/host_event_bridge.h"

#include "platform/host_channel.h"
#include "platform/logind_sleep_source.h"

#include <QGuiApplication>

#if defined(Q_OS_WIN)
#include <windows.h>
#endif

HostEventBridge::HostEventBridge(HostChannel &channel, QObject *parent)
    : QObject(parent)
    , m_channel(channel)
{
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive)
                    m_channel.invokeMethod(QStringLiteral("didBecomeActive"));
            });
#if defined(Q_OS_WIN)
    qGuiApp->installNativeEventFilter(this);
#else
    m_logind = std::make_unique<LogindSleepSource>(channel);
#endif
}

HostEventBridge::~HostEventBridge()
{
#if defined(Q_OS_WIN)
    // The application object may already be gone when the bridge is destroyed.
    if (qGuiApp)
        qGuiApp->removeNativeEventFilter(this);
#endif
}

// Returns false for every message, so Qt still handles the ones reported here.
bool HostEventBridge::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result)
{
#if defined(Q_OS_WIN)
    if (eventType == "windows_generic_MSG") {
        const MSG *msg = static_cast<const MSG *>(message);
        if (msg->message == WM_POWERBROADCAST) {
            if (msg->wParam == PBT_APMSUSPEND)
                m_channel.invokeMethod(QStringLiteral("willSleep"));
            // Sent on every resume; a user-initiated one adds PBT_APMRESUMESUSPEND, which
            // would report the same wake twice.
            else if (msg->wParam == PBT_APMRESUMEAUTOMATIC)
                m_channel.invokeMethod(QStringLiteral("wake"));
        }
    }
#else
    Q_UNUSED(eventType)
    Q_UNUSED(message)
#endif
    Q_UNUSED(result)
    return false;
}
