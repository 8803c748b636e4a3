/*
 * Works out who this device is and, on request, signs a signup nonce with the build's key. get()
 * answers from the cached identity or joins the one running load(), which prefers the machine's
 * own identifier and turns to a random one kept in the secure store. withSignupProof() builds on
 * get() and adds the proof to a copy, so the cached identity never carries a nonce.
 */
#include "account/device_id_service.h"

#include "net/user_agent.h"
#include "platform/device_info.h"
#include "platform/keychain_secure_store.h"
#include "platform/secure_store.h"
#include "tunnel/host_platform.h"

#include "tavrin_build_settings.h"

#include <QCoreApplication>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

#include <memory>

namespace {
const QString kFallbackKey = QStringLiteral("qwd_device_id_v1");

// Reads two hex digits per byte after trimming: "0aFF" gives the bytes 0x0A and 0xFF, while "abc"
// has an odd length and gives nothing. One bad pair rejects the whole key, so a partly decoded key
// is never used.
std::optional<QByteArray> decodeHexKey(const QString &text)
{
    const QString key = text.trimmed();
    if (key.isEmpty() || key.size() % 2 != 0)
        return std::nullopt;
    QByteArray bytes;
    bytes.reserve(key.size() / 2);
    for (qsizetype i = 0; i < key.size(); i += 2) {
        bool ok = false;
        const uint value = key.mid(i, 2).toUInt(&ok, 16);
        // toUInt accepts a sign or blank; only two hex digits count as a pair.
        const auto isHex = [](QChar c) {
            return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        };
        if (!ok || !isHex(key.at(i)) || !isHex(key.at(i + 1)))
            return std::nullopt;
        bytes.append(static_cast<char>(value));
    }
    return bytes;
}
} // namespace

DeviceIdService::DeviceIdService(SecureStore &secrets, const DeviceInfo &device, QString appVersion)
    : m_secrets(secrets)
    , m_device(device)
    , m_appVersion(std::move(appVersion))
{
}

DeviceIdService &DeviceIdService::instance()
{
    // The service keeps references to the other two statics, so they are built first; statics are
    // destroyed in reverse order, which lets the service go before them.
    static KeychainSecureStore secrets;
    static const std::unique_ptr<DeviceInfo> device = DeviceInfo::createSystem();
    static DeviceIdService service(secrets, *device, UserAgent::version());
    return service;
}

QCoro::Task<DeviceIdentity> DeviceIdService::get()
{
    // An explicit copy: g++ 12 moves from a plain member expression in co_return.
    if (m_cached)
        co_return DeviceIdentity(*m_cached);
    // Callers that arrive before m_cached is set share this flight, so they cannot each create a
    // different fallback identifier.
    auto flight = m_load.run([this] { return load(); });
    co_return co_await std::move(flight);
}

QCoro::Task<DeviceIdentity> DeviceIdService::withSignupProof(QString nonce)
{
    const DeviceIdentity identity = co_await get();
    if (nonce.isEmpty())
        co_return identity;
    // Without a usable key the plain identity is returned, so a missing proof does not stop the
    // caller.
    const QString proof = buildKeyProof(nonce);
    if (proof.isEmpty())
        co_return identity;
    co_return identity.withProof(nonce, QStringLiteral("hmac_build"), proof);
}

QString DeviceIdService::buildKeyProof(const QString &nonce)
{
    return buildKeyProof(nonce, QString::fromUtf8(BuildSettings::signupProofKey));
}

QString DeviceIdService::buildKeyProof(const QString &nonce, const QString &keyHex)
{
    const auto key = decodeHexKey(keyHex);
    if (!key || nonce.isEmpty())
        return {};
    // The key is the decoded bytes, but the message is the nonce's UTF-8 text as given; the result
    // is 64 lower-case hex digits.
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(nonce.toUtf8(), *key, QCryptographicHash::Sha256).toHex());
}

QString DeviceIdService::newUuidV4()
{
    QByteArray bytes(16, Qt::Uninitialized);
    for (char &b : bytes)
        b = static_cast<char>(QRandomGenerator::system()->bounded(256));
    // Sets the version in the high half of byte 6 and the variant in the top two bits of byte 8,
    // leaving the other bits random: 0xFF becomes 0x4F in the first and 0xBF in the second.
    bytes[6] = static_cast<char>((static_cast<uchar>(bytes[6]) & 0x0F) | 0x40);
    bytes[8] = static_cast<char>((static_cast<uchar>(bytes[8]) & 0x3F) | 0x80);
    const QString hex = QString::fromLatin1(bytes.toHex());
    return hex.mid(0, 8) + u'-' + hex.mid(8, 4) + u'-' + hex.mid(12, 4) + u'-' + hex.mid(16, 4) +
           u'-' + hex.mid(20, 12);
}

QCoro::Task<QString> DeviceIdService::fallbackId()
{
    // A failed read, a missing value and an empty one all lead to a new identifier, which is then
    // written under the same key.
    const SecretRead stored = co_await m_secrets.read(kFallbackKey);
    if (stored.ok() && stored.value && !stored.value->isEmpty())
        co_return *stored.value;
    const QString fresh = newUuidV4();
    // Without a writable store each run gets its own identifier; nothing better is possible.
    (void)co_await m_secrets.write(kFallbackKey, fresh);
    co_return fresh;
}

QCoro::Task<DeviceIdentity> DeviceIdService::load()
{
    QString appVersion = m_appVersion.trimmed();
    if (appVersion.isEmpty() || appVersion == u"0.0.0")
        appVersion = QCoreApplication::applicationVersion().trimmed();
    const QString osVersion = m_device.productName().value_or(QString()).trimmed();
    const QString deviceModel = m_device.computerName().value_or(QString()).trimmed();

    DeviceIdentity identity;
    try {
        const QString machineId = m_device.machineId().value_or(QString()).trimmed();
        if (!machineId.isEmpty()) {
            identity.deviceId = machineId;
            identity.hwIdKind = QStringLiteral("machine_guid");
        } else {
            identity.deviceId = co_await fallbackId();
            identity.hwIdKind = QStringLiteral("cookie");
        }
    } catch (...) {
        // Drops a half-filled record, so an identifier and its kind are either both set or both
        // empty.
        identity = DeviceIdentity{};
    }
    // Set after the try block because the reset in its handler would erase it; an identity without
    // an identifier still names its platform.
    identity.platform = HostPlatform::instance().tag();
    identity = identity.copyWith(appVersion, deviceModel, osVersion);
    // Kept for the rest of the run, even when the identifier is empty.
    m_cached = identity;
    co_return identity;
}
