/*
 * Turns tunnel states into a fill level and a bloom along one timeline read from the injected
 * clock. A state change first brings the values up to now, then starts that state's step, which
 * leaves at most one fill animation and one follow-up pending. advanceTo() moves the values over
 * time: it evaluates the curve, completes what is due and chains the follow-up. Between ticks a
 * reader sees the values of the last one.
 */
#include "widgets/logo_power_button_state.h"

#include <algorithm>
#include <cmath>
#include <utility>

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

namespace {
// Connecting aims short of 1.0; only finish() aims for a full mark.
constexpr double runUpTarget = 0.85;
constexpr double creepTarget = 0.95;

// Rounds to whole milliseconds; low must not exceed high, or std::clamp is undefined.
milliseconds clampedMs(double ms, milliseconds low, milliseconds high)
{
    const auto rounded = milliseconds(std::llround(ms));
    return std::clamp(rounded, low, high);
}

double msOf(nanoseconds d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}
} // namespace

LogoPowerButtonState::LogoPowerButtonState(TunnelState state, const MonotonicClock &clock,
                                           LogoPowerButtonTimings timings)
    : m_clock(clock)
    , m_timings(timings)
    , m_state(state)
{
    if (state == TunnelState::connected)
        m_progress = 1.0; // already connected when shown: full at once, no bloom
    else
        runStep(state);
}

void LogoPowerButtonState::setState(TunnelState state)
{
    // Must come before m_state changes: follow-ups that are due check the old state, and the new
    // step starts from the caught-up m_progress.
    tick();
    if (state == m_state)
        return;
    m_state = state;
    runStep(state);
}

void LogoPowerButtonState::tick()
{
    advanceTo(m_clock.now());
}

double LogoPowerButtonState::bloomClockMs() const
{
    return m_bloom * double(m_timings.bloom.count());
}

void LogoPowerButtonState::runStep(TunnelState state)
{
    switch (state) {
    case TunnelState::disconnected:
        stopBloom();
        drain(m_timings.drainDisconnected, QEasingCurve::OutCubic);
        break;
    case TunnelState::connecting:
        stopBloom();
        runUp();
        break;
    case TunnelState::connected:
        finish(); // the bloom stays as it is
        break;
    case TunnelState::disconnecting:
        stopBloom();
        drain(m_timings.drainDisconnecting, QEasingCurve::InOutCubic);
        break;
    case TunnelState::error:
        stopBloom();
        drain(m_timings.drainError, QEasingCurve::OutCubic);
        break;
    }
}

milliseconds LogoPowerButtonState::runUpDuration(double progress) const
{
    // A half-full mark takes 0.5 * 8400 = 4200 ms; from 1.0 the rest is 0, so the floor of 1300 ms
    // applies while the mark sinks to 0.85.
    return clampedMs((1.0 - progress) * double(m_timings.runUp.count()), m_timings.runUpFloor,
                     m_timings.runUp);
}

milliseconds LogoPowerButtonState::drainDuration(milliseconds base, double progress) const
{
    // With base 4800 a half-full mark would take 2400 ms and is held to the ceiling of 2000.
    return clampedMs(double(base.count()) * progress, m_timings.drainFloor, m_timings.drainCeiling);
}

void LogoPowerButtonState::runUp()
{
    animateProgress(runUpTarget, runUpDuration(m_progress), QEasingCurve::OutCubic, FollowUp::creep,
                    m_clock.now());
}

void LogoPowerButtonState::finish()
{
    animateProgress(1.0, m_timings.finish, QEasingCurve::OutCubic, FollowUp::bloom, m_clock.now());
}

void LogoPowerButtonState::drain(milliseconds base, QEasingCurve::Type curve)
{
    // Exact comparison works because a finished drain stores the target 0.0 itself.
    if (m_progress == 0.0) {
        // Nothing to drain, but a fill that started in this same instant must not go on
        // filling under a state that is no longer connecting.
        m_animation.reset();
        m_followUp = FollowUp::none;
        return;
    }
    animateProgress(0.0, drainDuration(base, m_progress), curve, FollowUp::none, m_clock.now());
}

void LogoPowerButtonState::animateProgress(double to, milliseconds duration,
                                           QEasingCurve::Type curve, FollowUp followUp,
                                           nanoseconds start)
{
    // A new animation replaces the running one, whose follow-up is dropped with it.
    m_animation = ProgressAnimation{m_progress, to, duration, curve};
    m_animationStart = start;
    m_followUp = followUp;
    if (to == m_progress || duration.count() <= 0) {
        // A zero duration makes the end equal the start, so advanceTo() completes the animation
        // before it would divide by the duration.
        m_animation->duration = milliseconds(0);
        advanceTo(start); // already there: complete now and run the follow-up
    }
}

void LogoPowerButtonState::stopBloom()
{
    m_bloomStart.reset();
    m_bloom = 0;
}

void LogoPowerButtonState::advanceTo(nanoseconds now)
{
    // Follow-ups start at the exact instant their animation ended, not at the late tick that
    // noticed it, so the timeline does not depend on the frame rate.
    while (m_animation) {
        const ProgressAnimation a = *m_animation;
        const nanoseconds end = m_animationStart + a.duration;
        if (now < end) {
            const double t = msOf(now - m_animationStart) / double(a.duration.count());
            const double eased = QEasingCurve(a.curve).valueForProgress(std::clamp(t, 0.0, 1.0));
            m_progress = a.from + (a.to - a.from) * eased;
            break;
        }
        m_progress = a.to;
        m_animation.reset();
        const FollowUp followUp = std::exchange(m_followUp, FollowUp::none);
        // The creep sends the loop round again: a tick 10000 ms into a connect from empty ends the
        // run-up at 8400 and gives the creep 1600 of its 28000 ms, a fill of about 0.856.
        if (followUp == FollowUp::creep && m_state == TunnelState::connecting) {
            animateProgress(creepTarget, m_timings.creep, QEasingCurve::Linear, FollowUp::none,
                            end);
        } else if (followUp == FollowUp::bloom && m_state == TunnelState::connected &&
                   m_progress >= 1.0) {
            m_bloom = 0;
            m_bloomStart = end;
        }
    }
    if (m_bloomStart) {
        // A finish completed in this same tick already counts: noticed 740 ms late, the bloom
        // begins at 740 / 2960 = 0.25.
        const double elapsed = msOf(now - *m_bloomStart);
        const double total = double(m_timings.bloom.count());
        if (elapsed >= total) {
            // Rests at 1.0 until stopBloom(); with the default timings that is a bloom clock of
            // 2960 ms, where the painter's pulses are back to 0.
            m_bloom = 1.0;
            m_bloomStart.reset();
        } else {
            m_bloom = std::max(0.0, elapsed / total);
        }
    }
}
