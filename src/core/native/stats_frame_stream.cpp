#include "native/stats_frame_stream.h"

StatsFrameStream::StatsFrameStream(Source source, std::chrono::milliseconds interval,
                                   QObject *parent)
    : QObject(parent)
    , m_source(std::move(source))
{
    m_timer.setInterval(interval);
    m_timer.setTimerType(Qt::CoarseTimer);
    // The source runs synchronously, so ticks are handled one at a time and in order.
    connect(&m_timer, &QTimer::timeout, this, [this] { emit frame(m_source()); });
    m_timer.start();
}

void StatsFrameStream::stop()
{
    m_timer.stop();
}
