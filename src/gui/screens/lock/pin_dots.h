#pragma once

#include "screens/lock/pin_lock_timings.h"

#include <QWidget>

class QVariantAnimation;

// The row of six PIN dots: the first `filled` in primary, the rest outlined. A change of fill
// fades over 120 ms; the wrong-PIN nudge moves the row 8 px over 100 ms each way.
class PinDots final : public QWidget
{
    Q_OBJECT

public:
    explicit PinDots(PinLockTimings timings = {}, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(PinDots)

    void setFilled(int filled);
    int filled() const { return m_filled; }
    void setShaking(bool shaking);
    bool shaking() const { return m_shaking; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PinLockTimings m_timings;
    int m_filled = 0;
    qreal m_shownFill = 0;
    bool m_shaking = false;
    qreal m_offset = 0;
    QVariantAnimation *m_fill;
    QVariantAnimation *m_nudge;
};
