#pragma once

#include "tunnel/tunnel_state.h"
#include "util/monotonic_clock.h"

#include <QEasingCurve>
#include <QtGlobal>

#include <chrono>
#include <optional>

// Every duration of the power button's animation.
struct LogoPowerButtonTimings
{
    std::chrono::milliseconds runUp{8400}; // the first leg of a connect from an empty mark
    std::chrono::milliseconds runUpFloor{1300};
    std::chrono::milliseconds creep{28000}; // 0.85 to 0.95 while the connect goes on
    std::chrono::milliseconds finish{1400};
    std::chrono::milliseconds bloom{2960};
    std::chrono::milliseconds drainDisconnected{2200};
    std::chrono::milliseconds drainDisconnecting{4800};
    std::chrono::milliseconds drainError{1400};
    std::chrono::milliseconds drainFloor{150};
    std::chrono::milliseconds drainCeiling{2000};
};

// The power button's two animation controllers and the rule that drives them from the tunnel
// state, without any widget: the fill level ("progress", 0 to 1) and the bloom, a linear 0 to 1
// whose value times the bloom duration is the bloom clock of the painter. Values move only in
// tick(), which catches up with the injected clock; nothing moves and nothing needs ticking
// while isAnimating() is false.
class LogoPowerButtonState final
{
public:
    // One animation of the fill level.
    struct ProgressAnimation
    {
        double from = 0;
        double to = 0;
        std::chrono::milliseconds duration{0};
        QEasingCurve::Type curve = QEasingCurve::Linear;
    };

    LogoPowerButtonState(TunnelState state, const MonotonicClock &clock,
                         LogoPowerButtonTimings timings = {});
    Q_DISABLE_COPY_MOVE(LogoPowerButtonState)

    // Shows a new state: runs that state's step when it differs from the current one.
    void setState(TunnelState state);
    // Brings the values up to the clock; finished animations run their follow-up step.
    void tick();

    TunnelState state() const { return m_state; }
    double progress() const { return m_progress; }
    double bloom() const { return m_bloom; }
    double bloomClockMs() const;
    bool isAnimating() const { return m_animation.has_value() || m_bloomStart.has_value(); }
    const std::optional<ProgressAnimation> &progressAnimation() const { return m_animation; }
    bool bloomRunning() const { return m_bloomStart.has_value(); }

    // The first leg of a connect from `progress`: the rest of a full run-up, within its floor.
    std::chrono::milliseconds runUpDuration(double progress) const;
    // A drain from `progress` with the base duration of a full mark, within floor and ceiling.
    std::chrono::milliseconds drainDuration(std::chrono::milliseconds base, double progress) const;

private:
    enum class FollowUp
    {
        none,
        creep, // after the run-up: the slow creep while still connecting
        bloom  // after the finish: the flash, once full and still connected
    };

    void runStep(TunnelState state);
    void runUp();
    void finish();
    void drain(std::chrono::milliseconds base, QEasingCurve::Type curve);
    void animateProgress(double to, std::chrono::milliseconds duration, QEasingCurve::Type curve,
                         FollowUp followUp, std::chrono::nanoseconds start);
    void stopBloom();
    void advanceTo(std::chrono::nanoseconds now);

    const MonotonicClock &m_clock;
    LogoPowerButtonTimings m_timings;
    TunnelState m_state;
    double m_progress = 0;
    double m_bloom = 0;
    std::optional<ProgressAnimation> m_animation;
    std::chrono::nanoseconds m_animationStart{0};
    FollowUp m_followUp = FollowUp::none;
    std::optional<std::chrono::nanoseconds> m_bloomStart;
};
