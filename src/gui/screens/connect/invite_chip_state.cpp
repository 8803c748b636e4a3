/*
 * Drives a value that swings from 0 to 1 and back, using a frame timer and an injected clock. The
 * timer runs just while motion is on and the owner is visible; syncFrames() settles that after
 * either changes. Each tick derives the value from the time since m_start, so late or dropped
 * frames don't slow the pulse.
 */
#include "screens/connect/invite_chip_state.h"

#include <QEasingCurve>

#include <algorithm>

InviteChipState::InviteChipState(std::chrono::milliseconds period, const MonotonicClock &clock,
                                 std::chrono::milliseconds frameInterval, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_cycle(2 * period) // one cycle is forward then back
    , m_frames(this)
{
    m_frames.setInterval(frameInterval);
    connect(&m_frames, &QTimer::timeout, this, &InviteChipState::tick);
}

qreal InviteChipState::cycle(qreal t)
{
    // The second half mirrors the first: t of 0.25 and of 0.75 both give a leg of 0.5.
    const qreal leg = t < 0.5 ? 2 * t : 2 - 2 * t;
    return QEasingCurve(QEasingCurve::InOutSine).valueForProgress(std::clamp(leg, 0.0, 1.0));
}

void InviteChipState::syncMotion(bool reduceMotion)
{
    if (reduceMotion) {
        m_running = false;
        syncFrames();
        setValue(0);
        return;
    }
    if (m_running)
        return;
    m_running = true;
    m_start = m_clock.now();
    // Motion may begin while hidden; the wait until the first frame is then skipped like any
    // pause, and the pulse starts at phase zero.
    m_pausedAt = m_start;
    m_value = 0;
    syncFrames();
}

void InviteChipState::setVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    syncFrames();
}

void InviteChipState::syncFrames()
{
    const bool wanted = m_running && m_visible;
    if (wanted == m_frames.isActive())
        return;
    // Left at 400 ms and resumed 5 s later, the start moves on by 5 s and the elapsed time is 400
    // ms again.
    if (wanted) {
        // Go on from the phase the pulse was left at, not from where the clock has got to.
        m_start += m_clock.now() - m_pausedAt;
        m_frames.start();
    } else {
        m_pausedAt = m_clock.now();
        m_frames.stop();
    }
}

void InviteChipState::tick()
{
    // A zero period would make the remainder below divide by zero.
    if (!m_frames.isActive() || m_cycle.count() <= 0)
        return;
    const auto elapsed = (m_clock.now() - m_start) % m_cycle;
    setValue(cycle(double(elapsed.count()) / double(m_cycle.count())));
}

void InviteChipState::setValue(double v)
{
    if (v == m_value)
        return;
    m_value = v;
    emit valueChanged(v);
}

InviteChipState::Look InviteChipState::lookAt(double v)
{
    v = std::clamp(v, 0.0, 1.0);
    return {0.10 + 0.06 * v, 0.60 + 0.35 * v, 0.38 * v, 6 + 12 * v, 1.5 * v};
}
