#pragma once

#include "lock/lock_policy.h"
#include "platform/app_lifecycle.h"
#include "util/clock.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <optional>

class PreferenceStore;
class SecureStore;
class LocalAuthenticator;

// The app-lock state holder: the PIN (a salted hash in the secure store), whether the app is
// locked now, the re-lock policy and the two local-verification options.
class LockProvider final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LockProvider)

public:
    LockProvider(PreferenceStore &preferences, SecureStore &secrets,
                 LocalAuthenticator &authenticator, const Clock &clock = Clock::system(),
                 AppLifecycle *lifecycle = nullptr, QObject *parent = nullptr);

    bool loaded() const { return m_loaded; }
    bool hasPin() const { return m_hasPin; }
    bool locked() const { return m_locked; }
    // The last load could not read the secure store, so whether a PIN is set is unknown; a new
    // load() reads it again.
    bool storeUnreadable() const { return m_storeUnreadable; }
    bool biometricEnabled() const { return m_biometricEnabled; }
    bool requireBiometricOnConnect() const { return m_requireBiometricOnConnect; }
    LockPolicy policy() const { return m_policy; }
    std::optional<QDateTime> backgroundedAt() const { return m_backgroundedAt; }

    QCoro::Task<void> load();
    QCoro::Task<bool> setPin(QString pin);
    QCoro::Task<bool> tryUnlockWithPin(QString pin);
    QCoro::Task<bool> tryUnlockWithBiometric(QString reason);
    // Confirms the user before a connect. Where the host has no user verification at all the
    // option cannot be honoured, and the connect goes ahead (logged once per run).
    QCoro::Task<bool> authenticateForConnect(QString reason);
    QCoro::Task<bool> biometricAvailable();
    void lockNow();
    QCoro::Task<void> reset();
    QCoro::Task<void> setPolicy(LockPolicy policy);
    QCoro::Task<void> setBiometricEnabled(bool on);
    QCoro::Task<void> setRequireBiometricOnConnect(bool on);
    void didChangeAppLifecycleState(AppLifecycleState state);

    static bool validPinFormat(const QString &pin);
    // 16 random bytes as base64url with padding (24 characters).
    static QString newSalt();
    // SHA-256 over "<salt>:<pin>", 64 lower-case hex digits.
    static QString hashPin(const QString &salt, const QString &pin);

signals:
    void changed();

private:
    QCoro::Task<bool> promptUser(QString reason);

    PreferenceStore &m_preferences;
    SecureStore &m_secrets;
    LocalAuthenticator &m_authenticator;
    const Clock &m_clock;
    QPointer<AppLifecycle> m_lifecycle;

    bool m_loaded = false;
    bool m_hasPin = false;
    bool m_locked = false;
    bool m_storeUnreadable = false;
    bool m_biometricEnabled = false;
    bool m_requireBiometricOnConnect = false;
    LockPolicy m_policy = LockPolicy::immediate;
    std::optional<QDateTime> m_backgroundedAt;
    bool m_noVerifierLogged = false;
};
