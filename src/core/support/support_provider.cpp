#include "support/support_provider.h"

#include "account/account_provider.h"
#include "util/async.h"

SupportProvider::SupportProvider(SupportProviderSeams seams, QObject *parent)
    : QObject(parent)
    , m_seams(std::move(seams))
    , m_poller(m_seams.lifecycle, m_seams.pollInterval,
               [this] { startDetached(refresh(), QStringLiteral("[support] refresh")); })
{
}

SupportProvider::~SupportProvider()
{
    m_poller.stop();
}

void SupportProvider::attachAccount(AccountProvider &account)
{
    const bool signedIn = account.session().has_value();
    m_account = &account;
    m_service = m_seams.makeService ? m_seams.makeService(account)
                                    : std::make_shared<SupportService>(account);
    switch (m_poller.attach(signedIn)) {
    case SignedInPoller::Transition::signedIn:
        startDetached(refresh(), QStringLiteral("[support] refresh"));
        break;
    case SignedInPoller::Transition::signedOut:
        _set(0);
        break;
    case SignedInPoller::Transition::none:
        break;
    }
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
    m_poller.stop();
    disconnect();
}
