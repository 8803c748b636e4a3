/*
 * Without a service or a session it returns an empty list before any request is made; past that
 * point nothing is caught, so a failure of the awaited request reaches the caller.
 */
#include "account/session_listing.h"

#include "account/account_provider.h"
#include "controlplane/account_service.h"

QCoro::Task<QList<DeviceSession>> listSessionsOrFail(AccountProvider &account)
{
    std::shared_ptr<AccountService> service = account.sharedService();
    if (!service || !account.session())
        co_return QList<DeviceSession>();
    auto call = [service](QString token) {
        return service->listSessions(std::move(token));
    };
    auto request = account.withAccessToken(call);
    QList<DeviceSession> sessions = co_await std::move(request);
    co_return sessions;
}
