/*
 * Derives changed copies of the device record and writes it out as JSON. The copying methods leave
 * the original as it was, so one cached record can serve many requests.
 */
#include "account/device_identity.h"

DeviceIdentity DeviceIdentity::copyWith(const QString &app, const QString &model,
                                        const QString &os) const
{
    DeviceIdentity copy = *this;
    copy.appVersion = app;
    copy.deviceModel = model;
    copy.osVersion = os;
    return copy;
}

DeviceIdentity DeviceIdentity::withProof(const QString &nonce, const QString &provider,
                                         const QString &token) const
{
    // The three proof fields are replaced together, so a nonce never stays beside a token made for
    // another.
    DeviceIdentity copy = *this;
    copy.attestationNonce = nonce;
    copy.attestationProvider = provider;
    copy.attestationToken = token;
    return copy;
}

nlohmann::ordered_json DeviceIdentity::toJson() const
{
    // This JSON type keeps insertion order, so the order of the statements below is the order of
    // the keys.
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["device_id"] = deviceId.toStdString();
    out["platform"] = platform.toStdString();
    out["hw_id_kind"] = hwIdKind.toStdString();
    // Leaves the key out altogether instead of sending an empty string.
    const auto optional = [&out](const char *key, const QString &value) {
        if (!value.isEmpty())
            out[key] = value.toStdString();
    };
    optional("attestation_provider", attestationProvider);
    optional("attestation_token", attestationToken);
    optional("attestation_nonce", attestationNonce);
    optional("os_version", osVersion);
    optional("app_version", appVersion);
    optional("device_model", deviceModel);
    return out;
}
