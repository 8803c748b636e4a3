#pragma once

#include <QString>

#include <nlohmann/json.hpp>

// This device as the control plane sees it when a session is created. Empty strings mean absent.
struct DeviceIdentity
{
    QString deviceId;
    QString platform;
    QString hwIdKind;
    QString attestationProvider;
    QString attestationToken;
    QString attestationNonce;
    QString osVersion;
    QString appVersion;
    QString deviceModel;

    DeviceIdentity copyWith(const QString &appVersion, const QString &deviceModel,
                            const QString &osVersion) const;
    DeviceIdentity withProof(const QString &nonce, const QString &provider,
                             const QString &token) const;

    // "device_id", "platform" and "hw_id_kind" always; the others only when non-empty; in this
    // order.
    nlohmann::ordered_json toJson() const;

    bool operator==(const DeviceIdentity &) const = default;
};
