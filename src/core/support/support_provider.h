#pragma once

#include "account/signed_in_poller.h"
#include "platform/app_lifecycle.h"
#include "support/support_service.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>

class AccountProvider;

// What the unread-count holder needs; empty members mean the real thing.
struct SupportProviderSeams
{
    AppLifecycle *lifecycle = nullptr; // no refresh on resume when null
    std::function<std::shared_ptr<SupportService>(AccountProvider &)> makeService;
    std::chrono::milliseconds pollInterval = std::chrono::seconds(60);
};

// The number of support replies the signed-in user has not read. Polls while signed in and
// refreshes on each return to the foreground; signing out stops it and clears the count.
class SupportProvider final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SupportProvider)

public:
    explicit SupportProvider(SupportProviderSeams seams = {}, QObject *parent = nullptr);
    ~SupportProvider() override;

    int unreadCount() const { return m_unreadCount; }
    bool polling() const { return m_poller.polling(); }
    bool observingLifecycle() const { return m_poller.observingLifecycle(); }
    AccountProvider *account() const { return m_account; }
    std::shared_ptr<SupportService> service() const { return m_service; }

    void attachAccount(AccountProvider &account);
    // Never fails; a failed request keeps the count.
    QCoro::Task<void> refresh();
    // The lifecycle callback: a return to the foreground refreshes.
    void didChangeAppLifecycleState(AppLifecycleState state);
    void dispose();

signals:
    void changed();

private:
    void _set(int count);

    SupportProviderSeams m_seams;
    QPointer<AccountProvider> m_account;
    std::shared_ptr<SupportService> m_service;
    int m_unreadCount = 0;
    SignedInPoller m_poller;
};
