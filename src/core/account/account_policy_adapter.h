/*
 * Implements the PolicyAccount interface on top of an AccountProvider, so that policy code can use
 * the account without depending on the provider's class.
 */
#pragma once

#include "routing/policy_account.h"

class AccountProvider;

// The routing-policy holder's view of the account holder.
class AccountPolicyAdapter final : public PolicyAccount
{
public:
    explicit AccountPolicyAdapter(AccountProvider &account);

    bool hasSession() const override;
    bool hasService() const override;
    QString meAccountId() const override;
    std::optional<Json> serverConfig() const override;
    quint64 serverConfigRequest() const override;
    quint64 configRequestsStarted() const override;
    QCoro::Task<std::optional<Json>> fetchPolicyPref() override;
    QCoro::Task<void> savePolicyOverlay(std::function<Upload()> current) override;

private:
    // Not owned: the provider must outlive the adapter.
    AccountProvider &m_account;
};
