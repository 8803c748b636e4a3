/*
 * Answers the policy holder's simple queries straight from an AccountProvider and runs its policy
 * reads and writes as coroutines on top of it. Each service request goes through withAccessToken,
 * which supplies the token to a lambda. Saving depends on its order: if the read or the write
 * throws, the core never receives the overlay.
 */
#pragma once

#include "account/account_provider.h"
#include "controlplane/account_service.h"
#include "native/tavrin_bridge.h"
#include "routing/policy_account.h"

#include <stdexcept>

// The policy holder's view of a real account holder. The account's policy preference is read
// and written here the way the account holder is to offer it (GET, then PUT keeping the
// account's profile and disabled flag, then the overlay to the core) until it offers it itself.
class AccountPolicyAdapter final : public PolicyAccount
{
public:
    explicit AccountPolicyAdapter(AccountProvider &account)
        : m_account(account)
    {
    }

    bool hasSession() const override { return m_account.session().has_value(); }
    bool hasService() const override { return m_account.service() != nullptr; }
    QString meAccountId() const override
    {
        return m_account.me() ? m_account.me()->accountId : QString();
    }
    std::optional<Json> serverConfig() const override { return m_account.serverConfig(); }

    QCoro::Task<std::optional<Json>> fetchPolicyPref() override
    {
        AccountService *service = m_account.service();
        // An empty result means that no request was made; a failed request reaches the caller as
        // an exception.
        if (!service || !m_account.session())
            co_return std::nullopt;
        auto call = m_account.withAccessToken(
            [service](QString token) { return service->getPolicy(std::move(token)); });
        Json pref = co_await std::move(call);
        co_return pref;
    }

    QCoro::Task<void> savePolicyOverlay(Json overlay, QString routingMode) override
    {
        AccountService *service = m_account.service();
        if (!service)
            throw std::runtime_error("server_url_missing");
        auto read = m_account.withAccessToken(
            [service](QString token) { return service->getPolicy(std::move(token)); });
        const Json current = co_await std::move(read);
        const auto profile = current.find("override_profile");
        // A missing, null or non-string profile becomes an empty QString.
        const QString overrideProfile = profile != current.end() && profile->is_string()
                                            ? QString::fromStdString(profile->get<std::string>())
                                            : QString();
        const auto flag = current.find("disabled");
        const bool disabled = flag != current.end() && flag->is_boolean() && flag->get<bool>();
        // Stays unset for an empty routingMode, so "no mode given" differs from a mode.
        std::optional<QString> mode;
        if (!routingMode.isEmpty())
            mode = routingMode;
        // Captures copies, so overlay is still intact for the core call after the write.
        auto write = m_account.withAccessToken([=](QString token) {
            return service->updatePolicy(std::move(token), disabled, overlay, overrideProfile,
                                         mode);
        });
        co_await std::move(write);
        (void)TavrinBridge::setUserPolicyOverlay(disabled, QString::fromStdString(overlay.dump()));
    }

private:
    // Not owned; it must outlive the adapter and any coroutine still running.
    AccountProvider &m_account;
};
