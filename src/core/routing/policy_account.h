#pragma once

#include <QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <utility>

// What the routing-policy holder needs of the account holder: whether it is signed in and can
// reach the control plane, who the account is, its cached configuration, and the account's
// policy preference. The account area implements it over its own holder.
class PolicyAccount
{
public:
    using Json = nlohmann::ordered_json;

    virtual ~PolicyAccount() = default;

    virtual bool hasSession() const = 0;
    // A control-plane client exists (a server address is set).
    virtual bool hasService() const = 0;
    // The account id of the last account record, "" while none is known.
    virtual QString meAccountId() const = 0;
    // The cached, verified account configuration, when there is one.
    virtual std::optional<Json> serverConfig() const = 0;
    // Configuration requests are numbered as they start. The cached configuration came from the
    // request numbered `serverConfigRequest()` (0 for none, or one read from the device's cache);
    // `configRequestsStarted()` is the number of the latest one started.
    virtual quint64 serverConfigRequest() const = 0;
    virtual quint64 configRequestsStarted() const = 0;

    // GET "/v1/me/policy"; nothing without a client or a session; request failures reach the
    // caller.
    virtual QCoro::Task<std::optional<Json>> fetchPolicyPref() = 0;
    // The overlay and the routing mode ("" for none) to write.
    using Upload = std::pair<Json, QString>;

    // Reads the account's preference to keep its "override_profile" and "disabled", PUTs the
    // overlay (and the routing mode unless it is "") taken from `current` right before the PUT
    // goes out, and then hands the overlay to the core. Failures reach the caller.
    virtual QCoro::Task<void> savePolicyOverlay(std::function<Upload()> current) = 0;
};
