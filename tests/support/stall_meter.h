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
    // The rig's own work on the main thread (looking for a control, checking what is shown) is
    // not the client's: while one of these lives, its time is left out of the tick it falls in.
    class Unmetered final
    {
    public:
        explicit Unmetered(StallMeter *meter)
            : m_meter(meter && meter->m_unmeteredDepth++ == 0 ? meter : nullptr)
            , m_wall(m_meter ? m_meter->m_clock.nsecsElapsed() : 0)
            , m_cpu(m_meter ? threadCpuNs() : 0)
            , m_nested(meter)
        {
        }
        ~Unmetered()
        {
            if (m_meter) {
                m_meter->m_unmeteredWall += m_meter->m_clock.nsecsElapsed() - m_wall;
                m_meter->m_unmeteredCpu += threadCpuNs() - m_cpu;
            }
            if (m_nested)
                --m_nested->m_unmeteredDepth;
        }
        Q_DISABLE_COPY_MOVE(Unmetered)

    private:
        StallMeter *m_meter;
        qint64 m_wall;
        qint64 m_cpu;
        StallMeter *m_nested;
    };

    StallMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_worst = std::max(m_worst, now - m_last - 1'000'000 - m_unmeteredWall);
            m_last = now;
            const qint64 cpu = threadCpuNs();
            m_worstCpu = std::max(m_worstCpu, cpu - m_lastCpu - m_unmeteredCpu);
            m_lastCpu = cpu;
            m_unmeteredWall = 0;
            m_unmeteredCpu = 0;
            ++m_ticks;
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
        m_unmeteredWall = 0;
        m_unmeteredCpu = 0;
    }
    // How often the meter has ticked: a pass of the loop has ended since the count last changed.
    quint64 ticks() const { return m_ticks; }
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
    int m_unmeteredDepth = 0;
    qint64 m_unmeteredWall = 0;
    qint64 m_unmeteredCpu = 0;
    quint64 m_ticks = 0;
};
