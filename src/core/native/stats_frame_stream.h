#pragma once

#include "tunnel/tunnel_stats.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

// Polls one statistics source at a fixed interval on the main thread and emits each result,
// the first one interval after creation. Deleting the stream or stop() cancels it.
class StatsFrameStream final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatsFrameStream)

public:
    using Source = std::function<std::optional<TunnelStats>()>;

    StatsFrameStream(Source source, std::chrono::milliseconds interval, QObject *parent = nullptr);

    void stop();
    bool isActive() const { return m_timer.isActive(); }

signals:
    void frame(std::optional<TunnelStats> stats);

private:
    Source m_source;
    QTimer m_timer;
};
