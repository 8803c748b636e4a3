#pragma once

#include "tunnel/tunnel_state.h"

#include <QAbstractButton>
#include <QVariantAnimation>

// The power button of a partner brand: a plain ring in the state's colour with a glow while
// connected; inside, a spinning progress ring while connecting or disconnecting, else a power
// icon. The spinner turns only while it is shown.
class PartnerPowerButton final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PartnerPowerButton)

public:
    PartnerPowerButton(TunnelState state, qreal size, const QString &label,
                       QWidget *parent = nullptr);

    void setState(TunnelState state);
    // The accessible name and, for the state, the accessible description.
    void setLabel(const QString &label);
    void setStateText(const QString &stateText);
    TunnelState state() const { return m_state; }
    bool spinning() const { return m_spin.state() == QAbstractAnimation::Running; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void syncSpinner();

    TunnelState m_state;
    qreal m_size;
    QVariantAnimation m_spin;
};
