#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class BannerCard;
class Label;
class TextButton;
class TunnelProvider;

// The amber banner of a kill switch that blocks all traffic while the tunnel is off: the
// warning, "What does this mean?" (an explanation that can lead on to the confirmation) and
// "Disable temporarily" (the confirmation; only a yes turns the kill switch off, stored).
class KillSwitchBlockedBanner final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KillSwitchBlockedBanner)

public:
    explicit KillSwitchBlockedBanner(TunnelProvider &tunnel, QWidget *parent = nullptr);

    // The explanation dialog; its "Disable temporarily" closes it and asks for confirmation.
    QCoro::Task<void> explain();
    // The confirmation dialog; true turns the kill switch off.
    QCoro::Task<void> confirmDisable();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void restyle();

    QPointer<TunnelProvider> m_tunnel;
    BannerCard *m_card;
    Label *m_message;
    TextButton *m_explain;
    TextButton *m_disable;
};
