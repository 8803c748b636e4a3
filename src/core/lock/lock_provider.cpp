#include "lock/lock_provider.h"

#include "platform/local_authenticator.h"
#include "platform/preference_store.h"
#include "platform/secure_store.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QRandomGenerator>

#include <stdexcept>

namespace {
const QString kPinHash = QStringLiteral("lock_pin_hash");
const QString kPinSalt = QStringLiteral("lock_pin_salt");
const QString kBiometric = QStringLiteral("lock_biometric_enabled");
const QString kRequireOnConnect = QStringLiteral("lock_require_biometric_on_connect");
const QString kPolicy = QStringLiteral("lock_policy");

void throwOnError(const std::optional<QString> &error)
{
    if (error)
        throw std::runtime_error(error->toStdString());
}
} // namespace

LockProvider::LockProvider(PreferenceStore &preferences, SecureStore &secrets,
                           LocalAuthenticator &authenticator, const Clock &clock,
                           AppLifecycle *lifecycle, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_secrets(secrets)
    , m_authenticator(authenticator)
    , m_clock(clock)
    , m_lifecycle(lifecycle)
{
}

bool LockProvider::validPinFormat(const QString &pin)
{
    if (pin.size() < 4 || pin.size() > 6)
        return false;
    for (QChar c : pin) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

QString LockProvider::newSalt()
{
    QByteArray bytes(16, Qt::Uninitialized);
    for (char &b : bytes)
        b = static_cast<char>(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding));
}

QString LockProvider::hashPin(const QString &salt, const QString &pin)
{
    const QByteArray input = (salt + u':' + pin).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(input, QCryptographicHash::Sha256).toHex());
}

QCoro::Task<void> LockProvider::load()
{
    m_biometricEnabled = m_preferences.boolean(kBiometric).value_or(false);
    m_requireBiometricOnConnect = m_preferences.boolean(kRequireOnConnect).value_or(false);
    m_policy = LockPolicyExt::fromKey(m_preferences.string(kPolicy));

    const SecretRead hash = co_await m_secrets.read(kPinHash);
    m_storeUnreadable = !hash.ok();
    if (!hash.ok()) {
        // Whether a PIN is set cannot be known: the shell keeps the app behind the lock screen
        // (which offers to read again) rather than letting a configured PIN be bypassed.
        qWarning().noquote()
            << QStringLiteral("[lock_provider] secure storage unreadable (%1); the PIN state is "
                              "unknown until it can be read")
                   .arg(*hash.error);
        m_hasPin = false;
        m_locked = false;
    } else {
        // A configured lock always starts locked, whatever the policy.
        m_hasPin = hash.value.has_value() && !hash.value->isEmpty();
        m_locked = m_hasPin;
    }

    m_loaded = true;
    emit changed();
    if (m_lifecycle) {
        connect(m_lifecycle, &AppLifecycle::stateChanged, this,
                &LockProvider::didChangeAppLifecycleState, Qt::UniqueConnection);
    }
}

QCoro::Task<bool> LockProvider::setPin(QString pin)
{
    if (!validPinFormat(pin))
        co_return false;
    const QString salt = newSalt();
    const QString hash = hashPin(salt, pin);

    // The salt is written first; if the hash then fails to write, the old salt goes back so that
    // the PIN stored before keeps working.
    const SecretRead oldSalt = co_await m_secrets.read(kPinSalt);
    throwOnError(co_await m_secrets.write(kPinSalt, salt));
    const std::optional<QString> error = co_await m_secrets.write(kPinHash, hash);
    if (error) {
        if (oldSalt.ok() && oldSalt.value)
            (void)co_await m_secrets.write(kPinSalt, *oldSalt.value);
        else if (oldSalt.ok())
            (void)co_await m_secrets.remove(kPinSalt);
        throw std::runtime_error(error->toStdString());
    }

    m_hasPin = true;
    m_locked = false;
    emit changed();
    co_return true;
}

QCoro::Task<bool> LockProvider::tryUnlockWithPin(QString pin)
{
    if (!m_hasPin)
        co_return true;
    const SecretRead hash = co_await m_secrets.read(kPinHash);
    SecretRead salt;
    if (hash.ok())
        salt = co_await m_secrets.read(kPinSalt);
    const auto error = !hash.ok() ? hash.error : salt.error;
    if (error) {
        qWarning().noquote() << QStringLiteral(
                                    "[lock_provider] secure storage unreadable during unlock (%1)")
                                    .arg(*error);
        co_return false;
    }
    if (!hash.value || !salt.value)
        co_return false;
    if (hashPin(*salt.value, pin) != *hash.value)
        co_return false;
    m_locked = false;
    m_backgroundedAt.reset();
    emit changed();
    co_return true;
}

QCoro::Task<bool> LockProvider::promptUser(QString reason)
{
    bool passed = false;
    try {
        passed = co_await m_authenticator.authenticate(reason);
    } catch (...) {
        passed = false;
    }
    co_return passed;
}

QCoro::Task<bool> LockProvider::tryUnlockWithBiometric(QString reason)
{
    if (!m_hasPin || !m_biometricEnabled)
        co_return false;
    const bool passed = co_await promptUser(reason);
    if (!passed)
        co_return false;
    m_locked = false;
    m_backgroundedAt.reset();
    emit changed();
    co_return true;
}

QCoro::Task<bool> LockProvider::authenticateForConnect(QString reason)
{
    const bool available = co_await biometricAvailable();
    if (!available) {
        if (!m_noVerifierLogged) {
            m_noVerifierLogged = true;
            qInfo().noquote() << QStringLiteral(
                "[lock_provider] no local user verification on this host — the connect "
                "confirmation is skipped");
        }
        co_return true;
    }
    co_return co_await promptUser(reason);
}

QCoro::Task<bool> LockProvider::biometricAvailable()
{
    bool available = false;
    try {
        bool canCheck = co_await m_authenticator.isDeviceSupported();
        if (canCheck)
            canCheck = co_await m_authenticator.canCheckBiometrics();
        if (canCheck) {
            const QStringList enrolled = co_await m_authenticator.enrolledBiometrics();
            available = !enrolled.isEmpty();
        }
    } catch (...) {
        available = false;
    }
    co_return available;
}

void LockProvider::lockNow()
{
    if (!m_hasPin)
        return;
    m_locked = true;
    m_backgroundedAt.reset();
    emit changed();
}

QCoro::Task<void> LockProvider::reset()
{
    throwOnError(co_await m_secrets.remove(kPinHash));
    throwOnError(co_await m_secrets.remove(kPinSalt));
    m_preferences.setValueOrThrow(kBiometric, false);
    m_hasPin = false;
    m_biometricEnabled = false;
    m_locked = false;
    // The PIN is gone: an unreadable store no longer hides one.
    m_storeUnreadable = false;
    m_backgroundedAt.reset();
    emit changed();
}

QCoro::Task<void> LockProvider::setPolicy(LockPolicy policy)
{
    m_policy = policy;
    m_preferences.setValueOrThrow(kPolicy, LockPolicyExt::key(policy));
    emit changed();
    co_return;
}

QCoro::Task<void> LockProvider::setBiometricEnabled(bool on)
{
    m_biometricEnabled = on;
    m_preferences.setValueOrThrow(kBiometric, on);
    emit changed();
    co_return;
}

QCoro::Task<void> LockProvider::setRequireBiometricOnConnect(bool on)
{
    m_requireBiometricOnConnect = on;
    m_preferences.setValueOrThrow(kRequireOnConnect, on);
    emit changed();
    co_return;
}

void LockProvider::didChangeAppLifecycleState(AppLifecycleState state)
{
    if (!m_hasPin)
        return;
    switch (state) {
    case AppLifecycleState::inactive:
    case AppLifecycleState::paused:
        // The first of several reports counts.
        if (!m_backgroundedAt)
            m_backgroundedAt = m_clock.now();
        return;
    case AppLifecycleState::resumed: {
        const auto since = m_backgroundedAt;
        m_backgroundedAt.reset();
        if (m_locked)
            return;
        const auto threshold = LockPolicyExt::thresholdSeconds(m_policy);
        if (!threshold || !since)
            return;
        if (since->msecsTo(m_clock.now()) >= *threshold * 1000) {
            m_locked = true;
            emit changed();
        }
        return;
    }
    case AppLifecycleState::hidden:
    case AppLifecycleState::detached:
        return;
    }
}
