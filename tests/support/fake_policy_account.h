#pragma once

#include "routing/policy_account.h"
#include "util/shared_outcome.h"

#include <QCoroTimer>
#include <QList>
#include <QStringList>

#include <stdexcept>
#include <utility>

// The account as the policy holder sees it, held in memory. The preference read and the save
// answer after a turn of the event loop, as requests do; `calls` records them in order.
class FakePolicyAccount final : public PolicyAccount
{
public:
    bool hasSession() const override { return session; }
    bool hasService() const override { return service; }
    QString meAccountId() const override { return accountId; }
    std::optional<Json> serverConfig() const override { return config; }
    // A configuration a test put in place counts as the answer to a new request, unless the
    // test holds requests open in `requestsInFlight`: those started earlier and answer in order.
    quint64 serverConfigRequest() const override
    {
        if (config != m_revisedConfig) {
            m_revisedConfig = config;
            ++m_configRequest;
        }
        return m_configRequest;
    }
    quint64 configRequestsStarted() const override
    {
        return serverConfigRequest() + quint64(requestsInFlight);
    }

    QCoro::Task<std::optional<Json>> fetchPolicyPref() override
    {
        calls.append(QStringLiteral("fetch"));
        const InFlight counting;
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        if (fetchFails)
            throw std::runtime_error("network_error");
        co_return pref;
    }

    // The preference is read first; what to write is taken after it, as the account does. The
    // write then answers at once, or once the test opens the save's gate in `putGates`.
    QCoro::Task<void> savePolicyOverlay(std::function<Upload()> current) override
    {
        calls.append(QStringLiteral("save"));
        const InFlight counting;
        std::optional<SharedOutcome<void>> gate;
        if (!putGates.isEmpty())
            gate = putGates.takeFirst();
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        if (saveFails)
            throw std::runtime_error("server_error");
        auto [overlay, routingMode] = current();
        ++reads;
        if (gate)
            co_await *gate;
        saves.append({overlay, routingMode});
        Json next = pref.value_or(Json::object());
        next["overlay"] = std::move(overlay);
        if (!routingMode.isEmpty())
            next["routing_mode"] = routingMode.toStdString();
        pref = std::move(next);
    }

    void signIn(const QString &id)
    {
        session = true;
        accountId = id;
    }

    // Requests of every fake still waiting for their answer, so tests can wait for them all.
    static inline int inFlight = 0;
    struct InFlight
    {
        InFlight() { ++inFlight; }
        ~InFlight() { --inFlight; }
        InFlight(const InFlight &) = delete;
        InFlight &operator=(const InFlight &) = delete;
    };

    bool session = false;
    bool service = true;
    QString accountId;
    std::optional<Json> config;
    std::optional<Json> pref;
    bool fetchFails = false;
    bool saveFails = false;
    QStringList calls;
    QList<std::pair<Json, QString>> saves;
    QList<SharedOutcome<void>> putGates;
    int reads = 0;
    int requestsInFlight = 0;

private:
    mutable std::optional<Json> m_revisedConfig;
    mutable quint64 m_configRequest = 0;
};
