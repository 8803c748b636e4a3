#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

#include <time.h>

// Records the longest gap between ticks of a 1 ms timer on the main thread, less the 1 ms it
// should take; and the most CPU the main thread spent between two ticks, which a machine busy
// with other work does not inflate (the gap also counts the time the thread waited for a core).
class StallMeter final : public QObject
{
public:
    StallMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_worst = std::max(m_worst, now - m_last - 1'000'000);
            m_last = now;
            const qint64 cpu = threadCpuNs();
            m_worstCpu = std::max(m_worstCpu, cpu - m_lastCpu);
            m_lastCpu = cpu;
        });
        m_clock.start();
        m_lastCpu = threadCpuNs();
        m_timer.start(1);
    }
    Q_DISABLE_COPY_MOVE(StallMeter)

    void restart()
    {
        m_worst = 0;
        m_last = m_clock.nsecsElapsed();
        m_worstCpu = 0;
        m_lastCpu = threadCpuNs();
    }
    double worstMs() const { return double(m_worst) / 1e6; }
    double worstCpuMs() const { return double(m_worstCpu) / 1e6; }

private:
    static qint64 threadCpuNs()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_worst = 0;
    qint64 m_lastCpu = 0;
    qint64 m_worstCpu = 0;
};
