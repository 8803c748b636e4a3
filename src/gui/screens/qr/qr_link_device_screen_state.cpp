/*
 * Fetches a hand-off and counts down to its expiry, reporting progress through changed. begin
 * starts a coroutine that moves from loading to ready, unsupported or error; once ready, the
 * ticker runs _tick until the time is up.
 */
#include "screens/qr/qr_link_device_screen_state.h"

#include "account/account_provider.h"
#include "controlplane/api_exception.h"
#include "util/async.h"

#include <QPointer>

QrLinkDeviceScreenState::QrLinkDeviceScreenState(AccountProvider &account, const Clock *clock,
                                                 QrScreenTimings timings, QObject *parent)
    : QObject(parent)
    , m_account(account)
    , m_clock(clock ? *clock : account.clock())
{
    m_ticker.setInterval(timings.tick);
    connect(&m_ticker, &QTimer::timeout, this, &QrLinkDeviceScreenState::_tick);
}

void QrLinkDeviceScreenState::begin()
{
    startDetached(_begin(), QStringLiteral("device-linking hand-off"));
}

void QrLinkDeviceScreenState::setPhase(LinkState phase)
{
    m_phase = phase;
    emit changed();
}

QCoro::Task<void> QrLinkDeviceScreenState::_begin()
{
    const int generation = ++m_generation;
    m_ticker.stop();
    setPhase(LinkState::loading);
    QPointer<QrLinkDeviceScreenState> self(this);
    std::optional<WebHandoff> handoff;
    int failureStatus = 0;
    try {
        handoff = co_await m_account.createWebHandoff();
    } catch (const ApiException &e) {
        failureStatus = e.statusCode();
    } catch (...) {
        failureStatus = -1;
    }
    // The object may be gone when the await ends, so self is tested before m_generation is read. A
    // second begin() raises the generation, and the older request's result is dropped here.
    if (!self || generation != m_generation)
        co_return;
    if (!handoff) {
        setPhase(failureStatus == 404 ? LinkState::unsupported : LinkState::error);
        co_return;
    }
    m_handoff = handoff;
    // The hand-off brings a lifetime, not a time of day, so the expiry is counted from its
    // arrival.
    m_expiry = m_clock.now().addMSecs(std::chrono::milliseconds(handoff->ttl).count());
    m_remaining = handoff->ttl;
    setPhase(LinkState::ready);
    _startTicker();
}

void QrLinkDeviceScreenState::_startTicker()
{
    m_ticker.start();
}

void QrLinkDeviceScreenState::_tick()
{
    if (!m_expiry)
        return;
    const auto left = QrCountdown::left(*m_expiry, m_clock.now());
    m_remaining = left.count() < 0 ? std::chrono::milliseconds(0) : left;
    // At exactly 0 ms left the code still counts as ready; at -200 ms the remainder is 0 and the
    // phase expires. The phase is set directly, so the one emit below reports both.
    if (left.count() < 0 && m_phase == LinkState::ready) {
        m_ticker.stop();
        m_phase = LinkState::expired;
    }
    emit changed();
}
