#pragma once

#include "util/monotonic_clock.h"

#include <QObject>
#include <QTimer>

#include <chrono>

// The invite chip's pulse: a value v running 0 → 1 → 0 without end, eased in and out, one way
// in `period`. When the host asks to reduce motion the pulse stops at v = 0. The value follows
// the clock, and a frame timer of a few frames a second moves it only while the chip can be
// seen (shown, its window exposed and active): a soft glow needs no more, and a chip nobody
// looks at wakes nothing.
class InviteChipState final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InviteChipState)

public:
    // How the chip looks at one value of the pulse; opacities 0…1 of the connected green.
    struct Look
    {
        double fillOpacity = 0;
        double borderOpacity = 0;
        double shadowOpacity = 0;
        double shadowBlur = 0;
        double shadowSpread = 0;
        friend bool operator==(const Look &, const Look &) = default;
    };

    static constexpr std::chrono::milliseconds defaultPeriod{2400};
    static constexpr std::chrono::milliseconds defaultFrameInterval{125};

    explicit InviteChipState(std::chrono::milliseconds period = defaultPeriod,
                             const MonotonicClock &clock = MonotonicClock::steady(),
                             std::chrono::milliseconds frameInterval = defaultFrameInterval,
                             QObject *parent = nullptr);

    double value() const { return m_value; }
    // The pulse is on: motion is allowed. It moves only while also visible (ticking()).
    bool running() const { return m_running; }
    bool ticking() const { return m_frames.isActive(); }
    bool visible() const { return m_visible; }
    // Checks the host's request to reduce motion: stops the pulse at 0 when set, starts it when
    // not set and it is not running.
    void syncMotion(bool reduceMotion);
    // Whether the chip can be seen; the value keeps the phase it had while unseen.
    void setVisible(bool visible);
    // Brings the value up to the clock, as a frame does.
    void tick();

    static Look lookAt(double v);
    // The eased value of the forward-and-back cycle at `t` (0…1 over two periods).
    static qreal cycle(qreal t);

signals:
    void valueChanged(double v);

private:
    void syncFrames();
    void setValue(double v);

    const MonotonicClock &m_clock;
    std::chrono::nanoseconds m_cycle;
    QTimer m_frames;
    std::chrono::nanoseconds m_start{0}; // when the current cycle started, pauses left out
    std::chrono::nanoseconds m_pausedAt{0};
    bool m_running = false;
    bool m_visible = true;
    double m_value = 0;
};
