/*
 * Runs a sign-in request from its start to the adopted session. _begin asks the service for a
 * request and then starts two timers: one polls for the answer, the other counts down to the
 * expiry. An approved poll goes to _approve, which adopts the session and emits signedIn; the
 * other outcomes end in a phase reported through changed. The coroutines can resume after the page
 * has closed, so they test self after an await before touching members.
 */
#include "screens/qr/qr_login_display_screen_state.h"

#include "account/account_provider.h"
#include "account/device_id_service.h"
#include "controlplane/account_service.h"
#include "controlplane/api_exception.h"
#include "controlplane/records/qr_login_poll.h"
#include "util/async.h"

#include <QPointer>

QrLoginDisplayScreenState::QrLoginDisplayScreenState(AccountProvider &account, QrLoginSeams seams,
                                                     QObject *parent)
    : QObject(parent)
    , m_account(account)
    , m_deviceIds(seams.deviceIds ? *seams.deviceIds : DeviceIdService::instance())
    , m_clock(seams.clock ? *seams.clock : account.clock())
    , m_timings(seams.timings)
{
    m_poll.setInterval(m_timings.poll);
    m_ticker.setInterval(m_timings.tick);
    connect(&m_poll, &QTimer::timeout, this,
            [this] { startDetached(_pollOnce(), QStringLiteral("QR sign-in poll")); });
    connect(&m_ticker, &QTimer::timeout, this, &QrLoginDisplayScreenState::_tick);
}

QrLoginDisplayScreenState::~QrLoginDisplayScreenState() = default;

void QrLoginDisplayScreenState::begin()
{
    startDetached(_begin(), QStringLiteral("QR sign-in start"));
}

void QrLoginDisplayScreenState::setPhase(QrState phase)
{
    m_phase = phase;
    emit changed();
}

void QrLoginDisplayScreenState::stopTimers()
{
    m_poll.stop();
    m_ticker.stop();
}

QCoro::Task<void> QrLoginDisplayScreenState::_begin()
{
    const int generation = ++m_generation;
    stopTimers();
    m_start.reset();
    // A poll of the previous request may still be out. It will leave at its generation test, so
    // the new request need not wait for it.
    m_pollInFlight = false;
    setPhase(QrState::loading);
    // Held by the coroutine, so the service lives on across the awaits even if the account holder
    // lets go of it.
    const std::shared_ptr<AccountService> service = m_account.sharedService();
    if (!service) {
        setPhase(QrState::error);
        co_return;
    }
    QPointer<QrLoginDisplayScreenState> self(this);
    std::optional<QrLoginStart> started;
    int failureStatus = 0;
    try {
        auto identifying = m_deviceIds.get();
        const DeviceIdentity identity = co_await std::move(identifying);
        // The page may have closed during the wait for the identity; no request is started then.
        if (!self)
            co_return;
        auto starting = service->qrStart(identity);
        started = co_await std::move(starting);
    } catch (const ApiException &e) {
        failureStatus = e.statusCode();
    } catch (...) {
        failureStatus = -1;
    }
    if (!self || generation != m_generation)
        co_return;
    if (!started) {
        // Status 404 is shown as unsupported; other failures, including the -1 for exceptions that
        // are no ApiException, become an error the user can retry.
        setPhase(failureStatus == 404 ? QrState::unsupported : QrState::error);
        co_return;
    }
    m_start = started;
    // An expiry already past gives 0 here and still enters waiting; the first tick then finds the
    // time below zero and changes to expired.
    const auto left = QrCountdown::left(started->expiresAt, m_clock.now());
    m_remaining = left.count() < 0 ? std::chrono::milliseconds(0) : left;
    setPhase(QrState::waiting);
    _startPolling();
    _startTicker();
}

void QrLoginDisplayScreenState::_startPolling()
{
    m_poll.start();
}

void QrLoginDisplayScreenState::_startTicker()
{
    m_ticker.start();
}

QCoro::Task<void> QrLoginDisplayScreenState::_pollOnce()
{
    // A slow answer must not overlap the next poll: two "approved" answers would adopt twice.
    if (m_pollInFlight || !m_start || m_phase == QrState::approving)
        co_return;
    const std::shared_ptr<AccountService> service = m_account.sharedService();
    if (!service)
        co_return;
    // Both are copied before the await, because begin() can replace the request and raise the
    // generation while the poll is out.
    const int generation = m_generation;
    const QString nonce = m_start->nonce;
    QPointer<QrLoginDisplayScreenState> self(this);
    m_pollInFlight = true;
    std::optional<QrLoginPoll> answer;
    try {
        auto polling = service->qrPoll(nonce);
        answer = co_await std::move(polling);
    } catch (...) {
        // A failed poll is silent; the next tick asks again.
    }
    // A poll of an older generation leaves without clearing m_pollInFlight, because the flag by
    // now belongs to the newer request.
    if (!self || generation != m_generation)
        co_return;
    m_pollInFlight = false;
    if (!answer || m_phase == QrState::approving)
        co_return;
    switch (answer->status) {
    case QrPollStatus::Pending:
        break;
    case QrPollStatus::Approved: {
        // The page may be gone once adoption ends, so nothing after this await may touch members.
        auto approving = _approve(*answer);
        co_await std::move(approving);
        break;
    }
    case QrPollStatus::Expired:
        stopTimers();
        setPhase(QrState::expired);
        break;
    case QrPollStatus::Rejected:
        stopTimers();
        setPhase(QrState::rejected);
        break;
    }
}

// Takes the answer by value: the coroutine keeps its own copy, so the session stays valid while
// the adoption is awaited.
QCoro::Task<void> QrLoginDisplayScreenState::_approve(QrLoginPoll answer)
{
    // Stopped before the adoption, so that neither a new poll nor the countdown runs during it.
    stopTimers();
    if (!answer.session) {
        setPhase(QrState::error);
        co_return;
    }
    setPhase(QrState::approving);
    QPointer<QrLoginDisplayScreenState> self(this);
    bool adopted = false;
    try {
        adopted = co_await m_account.adoptSession(*answer.session);
    } catch (...) {
        adopted = false;
    }
    if (!self)
        co_return;
    if (adopted)
        emit signedIn();
    else
        setPhase(QrState::error);
}

void QrLoginDisplayScreenState::_tick()
{
    if (!m_start)
        return;
    const auto left = QrCountdown::left(m_start->expiresAt, m_clock.now());
    m_remaining = left.count() < 0 ? std::chrono::milliseconds(0) : left;
    // With 0 ms left the request still waits; a second later left is -1000, the remainder is 0 and
    // the phase expires. m_phase is set directly, so the one emit below reports both.
    if (left.count() < 0 && m_phase == QrState::waiting) {
        stopTimers();
        m_phase = QrState::expired;
    }
    emit changed();
}
