#pragma once

#include "widgets/frame_ticker.h"
#include "widgets/logo_power_button_state.h"
#include "widgets/mark_painter.h"

#include <QAbstractButton>
#include <QPixmap>

class BlurCache;

// The large power button: the logo mark brought to life by the tunnel state it is given. It
// shows the state and reports taps (clicked()); it never talks to the tunnel holder. Only the
// painting follows the animation, and a frame is painted only when the mark changed; nothing
// ticks while the mark rests.
class LogoPowerButton final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LogoPowerButton)

public:
    // Room around the mark for its glow, as a fraction of `size` on each side.
    static constexpr qreal glowMargin = 0.15;

    LogoPowerButton(TunnelState state, qreal size, const QString &label, QWidget *parent = nullptr,
                    const MonotonicClock &clock = MonotonicClock::steady(),
                    BlurCache *cache = nullptr);
    ~LogoPowerButton() override;

    void setState(TunnelState state);
    // The accessible name and, for the state, the accessible description.
    void setLabel(const QString &label);
    void setStateText(const QString &stateText);
    TunnelState state() const { return m_drive.state(); }
    // The theme's primary and error colours and whether the theme is dark; the current theme's
    // at construction and after every change of theme.
    void setColours(const QColor &primary, const QColor &error, bool darkTheme);

    // The square the mark is drawn in, `size` wide, centred in the widget.
    QRectF markRect() const;
    const LogoPowerButtonState &drive() const { return m_drive; }
    // The frame the button would paint now.
    MarkPainter currentFrame() const;
    bool isTicking() const { return m_ticker.isTicking(); }
    // Catches up with the clock as a frame would; for tests and benchmarks that move the clock.
    void advanceFrame();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    void changeEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void syncTicker();

    LogoPowerButtonState m_drive;
    FrameTicker m_ticker;
    BlurCache &m_cache;
    qreal m_size;
    QColor m_primary;
    QColor m_error;
    bool m_dark = false;
    MarkPainter m_painted;
    bool m_keyboardFocus = false; // the focus ring shows only for focus reached by keyboard
    // The dotted focus ring, drawn once for its place, ratio and colour: dashing the ellipse at
    // every frame cost more than the whole mark.
    QPixmap m_focusRing;
    QRectF m_focusRingRect;
    QColor m_focusRingColour;
};
