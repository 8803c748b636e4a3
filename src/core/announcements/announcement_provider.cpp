/*
 * Holds the announcements of the attached account and keeps them fresh. Refreshes come from the
 * poller, from signing in, from a language change and from a resume, and run detached, so their
 * results arrive later through _setItems(), which stores the list and emits changed(). Signing out
 * clears the list, and a failed refresh leaves it as it was.
 */
#include "announcements/announcement_provider.h"

#include "account/account_provider.h"
#include "util/async.h"

AnnouncementProvider::AnnouncementProvider(AnnouncementProviderSeams seams, QObject *parent)
    : QObject(parent)
    , m_seams(std::move(seams))
    , m_poller(m_seams.lifecycle, m_seams.pollInterval,
               [this] { startDetached(refresh(), QStringLiteral("[announcements] refresh")); })
{
}

AnnouncementProvider::~AnnouncementProvider()
{
    m_poller.stop();
}

std::optional<Announcement> AnnouncementProvider::top() const
{
    if (m_items.isEmpty())
        return std::nullopt;
    return m_items.first();
}

void AnnouncementProvider::attachAccount(AccountProvider &account)
{
    const bool signedIn = account.session().has_value();
    // The account and service are set before the switch because refresh() checks both as soon as
    // it is called and would return without fetching.
    m_account = &account;
    m_service = m_seams.makeService ? m_seams.makeService(account)
                                    : std::make_shared<AnnouncementService>(account);
    switch (m_poller.attach(signedIn)) {
    case SignedInPoller::Transition::signedIn:
        startDetached(refresh(), QStringLiteral("[announcements] refresh"));
        break;
    case SignedInPoller::Transition::signedOut:
        _setItems({});
        break;
    case SignedInPoller::Transition::none:
        break;
    }
}

void AnnouncementProvider::_setItems(QList<Announcement> items)
{
    m_items = std::move(items);
    emit changed();
}

QCoro::Task<void> AnnouncementProvider::refresh()
{
    if (!m_service || !m_account || !m_account->session())
        co_return;
    // The local pointer keeps this service alive while the fetch is suspended, even if
    // attachAccount() replaces m_service in the meantime.
    std::shared_ptr<AnnouncementService> service = m_service;
    QPointer<AnnouncementProvider> self(this);
    try {
        auto fetching = service->fetch(m_language);
        QList<Announcement> items = co_await std::move(fetching);
        // A list that comes back after sign-out belongs to nobody any more.
        if (self && m_account && m_account->session())
            _setItems(std::move(items));
    } catch (...) {
        // Automatic refreshes keep what they showed.
    }
}

void AnnouncementProvider::setLanguage(const QString &code)
{
    // An empty or unchanged code is ignored, which saves a needless fetch.
    if (code.isEmpty() || code == m_language)
        return;
    m_language = code;
    startDetached(refresh(), QStringLiteral("[announcements] refresh"));
}

void AnnouncementProvider::dismiss(const QString &id)
{
    QList<Announcement> rest;
    for (const Announcement &a : std::as_const(m_items)) {
        if (a.id != id)
            rest.append(a);
    }
    // The list shrinks at once, before the service is told, so the notice disappears without
    // waiting for the network. changed() is emitted even when no id matched.
    _setItems(std::move(rest));
    if (!m_service)
        return;
    std::shared_ptr<AnnouncementService> service = m_service;
    // The lambda captures nothing and takes its data as parameters, because those are copied into
    // the coroutine's frame. Captures would live in the temporary closure, which is gone by the
    // time the coroutine resumes.
    startDetached(
        [](std::shared_ptr<AnnouncementService> s, QString dismissed) -> QCoro::Task<void> {
            try {
                auto telling = s->dismiss(dismissed);
                co_await std::move(telling);
            } catch (...) {
                // Not reported; a later fetch brings it back only when it is still served.
            }
        }(service, id),
        QStringLiteral("[announcements] dismiss"));
}

void AnnouncementProvider::didChangeAppLifecycleState(AppLifecycleState state)
{
    if (state == AppLifecycleState::resumed)
        startDetached(refresh(), QStringLiteral("[announcements] refresh"));
}

void AnnouncementProvider::dispose()
{
    m_poller.stop();
    // Without arguments this drops the connections to this object's signals, so a fetch that
    // finishes later may still store its list but no longer reaches those listeners.
    disconnect();
}
