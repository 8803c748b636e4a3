#pragma once

#include "lock/lock_policy.h"
#include "lock/lock_timings.h"
#include "platform/app_lifecycle.h"
#include "util/clock.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <optional>

class PreferenceStore;
class SecureStore;
class LocalAuthenticator;

// The app-lock state holder: the PIN (a salted, slow key in the secure store), whether the app is
// locked now, the wait after too many wrong PINs, the re-lock policy and the two
// local-verification options.
class LockProvider final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LockProvider)

public:
    LockProvider(PreferenceStore &preferences, SecureStore &secrets,
                 LocalAuthenticator &authenticator, const Clock &clock = Clock::system(),
                 AppLifecycle *lifecycle = nullptr, LockTimings timings = {},
                 QObject *parent = nullptr);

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
    // Wrong PIN entries in a row, as the lock screen reported them; an unlock starts again at 0.
    int wrongPinEntries() const { return m_wrongPins; }
    // How long until a PIN may be tried again; zero while nothing waits.
    std::chrono::milliseconds pinRetryWait() const;

    QCoro::Task<void> load();
    QCoro::Task<bool> setPin(QString pin);
    // Checks the PIN on a background worker. Answers false at once while a wait runs.
    QCoro::Task<bool> tryUnlockWithPin(QString pin);
    // The checks running now answer false and unlock nothing: the entry they check is gone.
    void dropPinChecks() { ++m_checkGeneration; }
    // One wrong PIN entry: after the free ones, each further attempt waits, doubling up to the
    // longest wait. Kept across restarts; nothing is ever removed for it.
    void reportWrongPin();
    QCoro::Task<bool> tryUnlockWithBiometric(QString reason);
    // Confirms the user before a connect. Where the host has no user verification nobody can be
    // confirmed, so the answer is false and a connect that requires it is refused.
    QCoro::Task<bool> authenticateForConnect(QString reason);
    QCoro::Task<bool> biometricAvailable();
    void lockNow();
    QCoro::Task<void> reset();
    QCoro::Task<void> setPolicy(LockPolicy policy);
    QCoro::Task<void> setBiometricEnabled(bool on);
    QCoro::Task<void> setRequireBiometricOnConnect(bool on);
    void didChangeAppLifecycleState(AppLifecycleState state);

    static bool validPinFormat(const QString &pin);

signals:
    void changed();

private:
    QCoro::Task<bool> promptUser(QString reason);
    struct PinMatch
    {
        bool matched = false;
        bool renew = false; // the stored item is of an earlier form or a lower cost
    };
    QCoro::Task<PinMatch> checkPin(QString pin);
    // The item to store for `pin`, derived on a background worker.
    QCoro::Task<QString> storedForm(QString pin);
    // Stores the PIN again in the current form; a failure keeps the older item.
    QCoro::Task<void> renewPin(QString pin);
    void unlocked();
    void setWrongPins(int count, std::optional<QDateTime> retryAt);

    PreferenceStore &m_preferences;
    SecureStore &m_secrets;
    LocalAuthenticator &m_authenticator;
    const Clock &m_clock;
    QPointer<AppLifecycle> m_lifecycle;
    LockTimings m_timings;

    bool m_loaded = false;
    bool m_hasPin = false;
    bool m_locked = false;
    bool m_storeUnreadable = false;
    bool m_biometricEnabled = false;
    bool m_requireBiometricOnConnect = false;
    LockPolicy m_policy = LockPolicy::immediate;
    std::optional<QDateTime> m_backgroundedAt;
    int m_wrongPins = 0;
    std::optional<QDateTime> m_pinRetryAt;
    quint64 m_checkGeneration = 0;
    // Changes whenever the stored PIN does, so a renewal of the one before never lands.
    quint64 m_pinGeneration = 0;
};
