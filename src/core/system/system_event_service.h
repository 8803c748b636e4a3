#pragma once

#include "system/system_event.h"
#include "util/clock.h"

#include <QObject>
#include <QTimer>

#include <chrono>

class HostChannel;

struct SystemEventTimings
{
    std::chrono::milliseconds heartbeat = std::chrono::seconds(10);
    std::chrono::milliseconds wakeGap = std::chrono::seconds(30);
};

// One stream of sleep, wake and activation events from the host channel, plus a heartbeat that
// reports a wake when the process was suspended without the host saying so.
class SystemEventService final : public QObject
{
    Q_OBJECT

public:
    static constexpr char channelName[] = "com.tavrin.tunnel/system";

    // The process-wide instance on the real channel and clock, created on first use.
    static SystemEventService &instance();

    SystemEventService(HostChannel &channel, const Clock &clock, SystemEventTimings timings = {},
                       QObject *parent = nullptr);
    // Takes its handler off the channel, which outlives it.
    ~SystemEventService() override;
    Q_DISABLE_COPY_MOVE(SystemEventService)

    // hours:minutes:seconds with six decimals, as the gap line prints durations.
    static QString formatDuration(qint64 ms);

signals:
    void event(SystemEvent event);

private:
    QVariant handleCall(const QString &method, const QVariant &arguments);
    void tick();

    HostChannel &m_channel;
    const Clock &m_clock;
    SystemEventTimings m_timings;
    QDateTime m_lastTick;
    QTimer m_heartbeat;
};
