/*
 * Turns repeated attach() calls into a start or stop of polling when the signed-in state changes.
 * Starting does not call the refresh itself and the first tick comes a full interval later, so the
 * caller refreshes on Transition::signedIn.
 */
#include "account/signed_in_poller.h"

SignedInPoller::SignedInPoller(AppLifecycle *lifecycle, std::chrono::milliseconds interval,
                               std::function<void()> refresh, QObject *parent)
    : QObject(parent)
    , m_lifecycle(lifecycle)
    , m_interval(interval)
    , m_refresh(std::move(refresh))
{
}

SignedInPoller::Transition SignedInPoller::attach(bool signedIn)
{
    Transition t = Transition::none;
    if (signedIn && !m_signedInBefore) {
        start();
        t = Transition::signedIn;
    } else if (!signedIn && m_signedInBefore) {
        stop();
        t = Transition::signedOut;
    }
    m_signedInBefore = signedIn;
    return t;
}

void SignedInPoller::start()
{
    // The flag prevents a second connection, which would refresh twice on each resume.
    if (!m_observing && m_lifecycle) {
        connect(m_lifecycle, &AppLifecycle::stateChanged, this, &SignedInPoller::onLifecycle);
        m_observing = true;
    }
    m_timer = std::make_unique<QTimer>();
    m_timer->setInterval(m_interval);
    connect(m_timer.get(), &QTimer::timeout, this, [this] { m_refresh(); });
    m_timer->start();
}

void SignedInPoller::stop()
{
    m_timer.reset();
    // The lifecycle pointer turns null once its object is destroyed, and then there is nothing
    // left to disconnect.
    if (m_observing && m_lifecycle)
        disconnect(m_lifecycle, &AppLifecycle::stateChanged, this, &SignedInPoller::onLifecycle);
    m_observing = false;
}

void SignedInPoller::onLifecycle(AppLifecycleState state)
{
    if (state == AppLifecycleState::resumed)
        m_refresh();
}
