#include "support/support_provider.h"

#include "account/account_provider.h"
#include "util/async.h"

SupportProvider::SupportProvider(SupportProviderSeams seams, QObject *parent)
    : QObject(parent)
    , m_seams(std::move(seams))
{
}

SupportProvider::~SupportProvider()
{
    _stop();
}

void SupportProvider::attachAccount(AccountProvider &account)
{
    const bool signedIn = account.session().has_value();
    m_account = &account;
    m_service = m_seams.makeService ? m_seams.makeService(account)
                                    : std::make_shared<SupportService>(account);
    if (signedIn && !m_signedInBefore) {
        _start();
        startDetached(refresh(), QStringLiteral("[support] refresh"));
    } else if (!signedIn && m_signedInBefore) {
        _stop();
        _set(0);
    }
    m_signedInBefore = signedIn;
}

void SupportProvider::_start()
{
    if (!m_observing && m_seams.lifecycle) {
        connect(m_seams.lifecycle, &AppLifecycle::stateChanged, this,
                &SupportProvider::didChangeAppLifecycleState);
        m_observing = true;
    }
    m_timer = std::make_unique<QTimer>();
    m_timer->setInterval(m_seams.pollInterval);
    connect(m_timer.get(), &QTimer::timeout, this,
            [this] { startDetached(refresh(), QStringLiteral("[support] refresh")); });
    m_timer->start();
}

void SupportProvider::_stop()
{
    m_timer.reset();
    if (m_observing && m_seams.lifecycle)
        disconnect(m_seams.lifecycle, &AppLifecycle::stateChanged, this,
                   &SupportProvider::didChangeAppLifecycleState);
    m_observing = false;
}

QCoro::Task<void> SupportProvider::refresh()
{
    if (!m_service || !m_account || !m_account->session())
        co_return;
    std::shared_ptr<SupportService> service = m_service;
    QPointer<SupportProvider> self(this);
    try {
        auto asking = service->getUnreadCount();
        const int count = co_await std::move(asking);
        // A count that comes back after sign-out belongs to nobody any more.
        if (self && m_account && m_account->session())
            _set(count);
    } catch (...) {
        // Automatic refreshes keep what they showed.
    }
}

void SupportProvider::_set(int count)
{
    if (count == m_unreadCount)
        return;
    m_unreadCount = count;
    emit changed();
}

void SupportProvider::didChangeAppLifecycleState(AppLifecycleState state)
{
    if (state == AppLifecycleState::resumed)
        startDetached(refresh(), QStringLiteral("[support] refresh"));
}

void SupportProvider::dispose()
{
    _stop();
    disconnect();
}
