#pragma once

#include "controlplane/records/qr_login_start.h"
#include "screens/qr/qr_countdown.h"

#include <QCoroTask>
#include <QObject>
#include <QTimer>

#include <optional>

class AccountProvider;
class Clock;
class DeviceIdService;
struct QrLoginPoll;

enum class QrState
{
    loading,
    waiting,
    approving,
    expired,
    rejected,
    error,
    unsupported
};

// What the QR sign-in page needs besides the account holder; null members take the
// process-wide device identity and the account holder's clock.
struct QrLoginSeams
{
    DeviceIdService *deviceIds = nullptr;
    const Clock *clock = nullptr;
    QrScreenTimings timings = {};
};

// The QR sign-in page's phases: a sign-in request from the control plane, its status polled
// until another device approves it, it is rejected or it expires, and the countdown to its
// expiry. One poll at a time, and once approving every further answer is ignored, so an approved
// session is adopted exactly once.
class QrLoginDisplayScreenState final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QrLoginDisplayScreenState)

public:
    QrLoginDisplayScreenState(AccountProvider &account, QrLoginSeams seams,
                              QObject *parent = nullptr);
    ~QrLoginDisplayScreenState() override;

    QrState phase() const { return m_phase; }
    const std::optional<QrLoginStart> &start() const { return m_start; }
    std::chrono::milliseconds remaining() const { return m_remaining; }
    bool polling() const { return m_poll.isActive(); }
    bool ticking() const { return m_ticker.isActive(); }

    // Asks for a new sign-in request (on opening and from the expired, rejected and error views).
    void begin();

signals:
    void changed();
    // The session was adopted: the page closes.
    void signedIn();

private:
    QCoro::Task<void> _begin();
    QCoro::Task<void> _pollOnce();
    QCoro::Task<void> _approve(QrLoginPoll answer);
    void _startPolling();
    void _startTicker();
    void _tick();
    void stopTimers();
    void setPhase(QrState phase);

    AccountProvider &m_account;
    DeviceIdService &m_deviceIds;
    const Clock &m_clock;
    QrScreenTimings m_timings;
    QrState m_phase = QrState::loading;
    std::optional<QrLoginStart> m_start;
    std::chrono::milliseconds m_remaining{0};
    QTimer m_poll;
    QTimer m_ticker;
    bool m_pollInFlight = false;
    // Moves with every start, so an answer about an earlier request is dropped.
    int m_generation = 0;
};
