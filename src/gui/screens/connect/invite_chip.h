#pragma once

#include "screens/connect/invite_chip_state.h"

#include <QAbstractButton>
#include <QImage>

// The pill inviting a friend, shown while signed in; it pulses in green unless the host asks to
// reduce motion, and only while it can be seen: shown, in the active window. A tap is clicked().
class InviteChip final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InviteChip)

public:
    explicit InviteChip(const QString &label, QWidget *parent = nullptr,
                        std::chrono::milliseconds period = InviteChipState::defaultPeriod,
                        const MonotonicClock &clock = MonotonicClock::steady());

    // The label, also the tool tip and the accessible name.
    void setLabel(const QString &label);
    InviteChipState &pulse() { return m_state; }
    const InviteChipState &pulse() const { return m_state; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The pulse's frames: at most this many steps of its value per leg are painted.
    static constexpr int steps = 16;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // The parts of the pill that do not move with the pulse, drawn once per size and look: its
    // ground, its green fill and border at full strength (painted at the pulse's opacity), and
    // the icons and label. A frame of the pulse then only lays images over each other.
    struct Layers
    {
        QImage ground;
        QImage tint;
        QImage border;
        QImage content;
        QPointF topLeft;
        // What they were drawn for.
        struct Look
        {
            QSize size;
            qreal dpr = 0;
            QRgb background = 0;
            QRgb onSurface = 0;
            QRgb good = 0;
            bool rtl = false;
            bool focus = false;
            QString label;
            friend bool operator==(const Look &, const Look &) = default;
        } drawnFor;
    };

    void syncVisibility();
    const Layers &layers();

    InviteChipState m_state;
    int m_paintedStep = -1;
    bool m_shown = false; // between a show event and a hide event, spontaneous ones included
    Layers m_layers;
};
