#pragma once

#include "account/device_identity.h"
#include "util/single_flight.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class DeviceInfo;
class SecureStore;

// Works the device identity out once per run and hands the same record to every caller.
class DeviceIdService final
{
public:
    // `appVersion` is the client's version; "" or "0.0.0" falls back to the application's own.
    DeviceIdService(SecureStore &secrets, const DeviceInfo &device, QString appVersion);
    Q_DISABLE_COPY_MOVE(DeviceIdService)

    // The process-wide service over the host's secure store and device information.
    static DeviceIdService &instance();

    // The identity; concurrent first callers share one load. Never fails.
    QCoro::Task<DeviceIdentity> get();
    // The identity with a signup proof over `nonce`, when there is a nonce and a usable key.
    QCoro::Task<DeviceIdentity> withSignupProof(QString nonce);

    // HMAC-SHA256 over `nonce` with the built-in signup-proof key; "" without a key or nonce.
    static QString buildKeyProof(const QString &nonce);
    // The same with an explicit key of hex digits; "" when it is empty, odd or not hex.
    static QString buildKeyProof(const QString &nonce, const QString &keyHex);
    // A random version-4 UUID in its lower-case 8-4-4-4-12 text form.
    static QString newUuidV4();

private:
    QCoro::Task<DeviceIdentity> load();
    QCoro::Task<QString> fallbackId();

    SecureStore &m_secrets;
    const DeviceInfo &m_device;
    QString m_appVersion;
    std::optional<DeviceIdentity> m_cached;
    SingleFlight<DeviceIdentity> m_load;
};
