#pragma once

#include "screens/connect/invite_chip_state.h"

#include <QAbstractButton>

// The pill inviting a friend, shown while signed in; it pulses in green unless the host asks to
// reduce motion. A tap is clicked().
class InviteChip final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InviteChip)

public:
    explicit InviteChip(const QString &label, QWidget *parent = nullptr,
                        std::chrono::milliseconds period = InviteChipState::defaultPeriod);

    InviteChipState &pulse() { return m_state; }
    const InviteChipState &pulse() const { return m_state; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    InviteChipState m_state;
    int m_paintedStep = -1;
};
