/*
 * Host calls and a timer feed one event signal. handleCall turns a method name into an event,
 * while tick compares two clock readings and emits wake when they lie too far apart. The two paths
 * share m_lastTick, which holds the time of the latest tick or host wake.
 */
#include "system/system_event_service.h"

#include "platform/host_channel.h"
#include "system/client_log.h"

#include <QJsonDocument>
#include <QStringList>

SystemEventService &SystemEventService::instance()
{
    // The first call also settles the thread whose event loop drives the heartbeat, since the
    // timer is created there.
    static SystemEventService service(HostChannel::named(QString::fromLatin1(channelName)),
                                      Clock::system());
    return service;
}

SystemEventService::SystemEventService(HostChannel &channel, const Clock &clock,
                                       SystemEventTimings timings, QObject *parent)
    : QObject(parent)
    , m_channel(channel)
    , m_clock(clock)
    , m_timings(timings)
{
    // The handler captures this, so it must come off the channel before the object is gone.
    m_channel.setMethodCallHandler([this](const QString &method, const QVariant &arguments) {
        return handleCall(method, arguments);
    });
    // The baseline has to be set before the timer starts, because the first tick measures its gap
    // from here.
    m_lastTick = m_clock.now();
    m_heartbeat.setInterval(m_timings.heartbeat);
    connect(&m_heartbeat, &QTimer::timeout, this, &SystemEventService::tick);
    m_heartbeat.start();
}

SystemEventService::~SystemEventService()
{
    m_channel.setMethodCallHandler({});
}

// Hours are not padded and the decimals come from whole milliseconds: 3725042 gives
// 1:02:05.042000.
QString SystemEventService::formatDuration(qint64 ms)
{
    const bool negative = ms < 0;
    const qint64 total = negative ? -ms : ms;
    const qint64 hours = total / 3'600'000;
    const qint64 minutes = (total / 60'000) % 60;
    const qint64 seconds = (total / 1000) % 60;
    const qint64 micros = (total % 1000) * 1000;
    return (negative ? QStringLiteral("-") : QString()) + QString::number(hours) + u':' +
           QStringLiteral("%1").arg(minutes, 2, 10, QLatin1Char('0')) + u':' +
           QStringLiteral("%1").arg(seconds, 2, 10, QLatin1Char('0')) + u'.' +
           QStringLiteral("%1").arg(micros, 6, 10, QLatin1Char('0'));
}

namespace {
QString describeArguments(const QVariant &arguments)
{
    if (!arguments.isValid())
        return QStringLiteral("null");
    // Only maps and lists become a JSON document; a plain string or number gives a null one and is
    // printed as text below.
    const QJsonDocument doc = QJsonDocument::fromVariant(arguments);
    if (!doc.isNull())
        return QString::fromUtf8(doc.toJson(QJsonDocument::Compact));
    return arguments.toString();
}
} // namespace

QVariant SystemEventService::handleCall(const QString &method, const QVariant &arguments)
{
    clientLog(QStringLiteral("[system_events] native event: ") + method);
    if (method == u"wake") {
        emit event(SystemEvent::wake);
        m_lastTick = m_clock.now(); // the heartbeat must not report the same sleep again
    } else if (method == u"didBecomeActive") {
        emit event(SystemEvent::foreground);
    } else if (method == u"willSleep") {
        emit event(SystemEvent::willSleep);
    } else if (method == u"systemExtensionState") {
        // This state is only logged; no event is emitted for it.
        clientLog(QStringLiteral("[system_events] system extension state: ") +
                  describeArguments(arguments));
    }
    // Every call gets an empty success answer; no method is reported as unsupported.
    return QVariant::fromValue(nullptr);
}

void SystemEventService::tick()
{
    const QDateTime now = m_clock.now();
    const qint64 gap = m_lastTick.msecsTo(now);
    m_lastTick = now;
    const qint64 limit = m_timings.wakeGap.count();
    // The comparison is strict: with the default limit a gap of 30000 ms is silent and 30001 ms
    // emits wake. Ordinary ticks come about 10000 ms apart, so one late tick is tolerated.
    if (gap > limit) {
        clientLog(QStringLiteral("[system_events] heartbeat gap ") + formatDuration(gap) +
                  QStringLiteral(" > ") + formatDuration(limit) + QStringLiteral(" — firing wake"));
        emit event(SystemEvent::wake);
    }
}
