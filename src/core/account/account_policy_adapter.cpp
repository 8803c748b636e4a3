/*
 * Answers the policy holder's questions by forwarding each to the account provider. The adapter
 * stores nothing but the reference, so an answer reflects the provider's state at the time of the
 * call. The two asynchronous calls return the provider's own task and add no coroutine here.
 */
#include "account/account_policy_adapter.h"

#include "account/account_provider.h"

AccountPolicyAdapter::AccountPolicyAdapter(AccountProvider &account)
    : m_account(account)
{
}

bool AccountPolicyAdapter::hasSession() const
{
    return m_account.session().has_value();
}

bool AccountPolicyAdapter::hasService() const
{
    return m_account.service() != nullptr;
}

QString AccountPolicyAdapter::meAccountId() const
{
    // Without an account record the answer is an empty string.
    return m_account.me() ? m_account.me()->accountId : QString();
}

std::optional<PolicyAccount::Json> AccountPolicyAdapter::serverConfig() const
{
    return m_account.serverConfig();
}

quint64 AccountPolicyAdapter::serverConfigRequest() const
{
    return m_account.serverConfigRequest();
}

quint64 AccountPolicyAdapter::configRequestsStarted() const
{
    return m_account.configRequestsStarted();
}

QCoro::Task<std::optional<PolicyAccount::Json>> AccountPolicyAdapter::fetchPolicyPref()
{
    return m_account.fetchPolicyPref();
}

QCoro::Task<void> AccountPolicyAdapter::savePolicyOverlay(std::function<Upload()> current)
{
    return m_account.savePolicyOverlayFrom(std::move(current));
}
