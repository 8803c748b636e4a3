#pragma once

#include "controlplane/records/web_handoff.h"
#include "screens/qr/qr_countdown.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <optional>

class AccountProvider;
class Clock;

enum class LinkState
{
    loading,
    ready,
    expired,
    error,
    unsupported
};

// The device-linking page's phases: a web hand-off from the control plane and the countdown to
// its expiry. The page never learns whether the code was used.
class QrLinkDeviceScreenState final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QrLinkDeviceScreenState)

public:
    // A null clock takes the account holder's.
    QrLinkDeviceScreenState(AccountProvider &account, const Clock *clock = nullptr,
                            QrScreenTimings timings = {}, QObject *parent = nullptr);

    LinkState phase() const { return m_phase; }
    const std::optional<WebHandoff> &handoff() const { return m_handoff; }
    std::chrono::milliseconds remaining() const { return m_remaining; }
    bool ticking() const { return m_ticker.isActive(); }

    void begin();

signals:
    void changed();

private:
    QCoro::Task<void> _begin();
    void _startTicker();
    void _tick();
    void setPhase(LinkState phase);

    AccountProvider &m_account;
    const Clock &m_clock;
    LinkState m_phase = LinkState::loading;
    std::optional<WebHandoff> m_handoff;
    std::optional<QDateTime> m_expiry;
    std::chrono::milliseconds m_remaining{0};
    QTimer m_ticker;
    int m_generation = 0;
};
