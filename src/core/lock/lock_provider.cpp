/*
 * Holds the lock state in memory and keeps it in two stores: the PIN item in the secure store; the
 * options, the policy and the wrong-entry count in the preferences. load() fills the state and
 * then subscribes to lifecycle changes, which note when the app went away and decide on its return
 * whether to lock. Setting, checking and renewing a PIN are coroutines that suspend while a worker
 * derives a key, so two generation counters tell a resumed one that its result is out of date.
 * Listeners learn of a new state through changed().
 */
#include "lock/lock_provider.h"

#include "platform/local_authenticator.h"
#include "platform/preference_store.h"
#include "platform/secure_store.h"
#include "util/async.h"

#include <QDebug>

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace {
const QString kPinHash = QStringLiteral("lock_pin_hash");
// Only a PIN of the earlier form has this item; the current form carries its salt inside the hash
// item.
const QString kPinSalt = QStringLiteral("lock_pin_salt");
const QString kBiometric = QStringLiteral("lock_biometric_enabled");
const QString kRequireOnConnect = QStringLiteral("lock_require_biometric_on_connect");
const QString kPolicy = QStringLiteral("lock_policy");
const QString kWrongPins = QStringLiteral("lock_pin_wrong_entries");
const QString kRetryAt = QStringLiteral("lock_pin_retry_at");

// Turns an error returned by the secure store into an exception, so the calling coroutine stops
// before it changes the state that depends on the write.
void throwOnError(const std::optional<QString> &error)
{
    if (error)
        throw std::runtime_error(error->toStdString());
}
} // namespace

LockProvider::LockProvider(PreferenceStore &preferences, SecureStore &secrets,
                           LocalAuthenticator &authenticator, const Clock &clock,
                           AppLifecycle *lifecycle, LockTimings timings, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_secrets(secrets)
    , m_authenticator(authenticator)
    , m_clock(clock)
    , m_lifecycle(lifecycle)
    , m_timings(timings)
{
}

// The range test admits ASCII digits only; digits of other scripts, which QChar::isDigit()
// accepts, are refused.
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

std::chrono::milliseconds LockProvider::pinRetryWait() const
{
    if (!m_pinRetryAt)
        return std::chrono::milliseconds(0);
    // Negative once the retry time has passed; the lower bound of the clamp turns that into zero,
    // which means no wait.
    const qint64 left = m_clock.now().msecsTo(*m_pinRetryAt);
    // A clock set back never makes the wait longer than the longest one.
    return std::clamp(std::chrono::milliseconds(left), std::chrono::milliseconds(0),
                      m_timings.longestPinWait);
}

// tryUnlockWithPin() counts nothing itself, so the caller reports each wrong entry here. With the
// default timings entries 1 to 4 set no wait, the fifth gives over = 0 and 30 s, the sixth 60 s,
// the ninth 480 s, and the 960 s of the tenth are cut to 900 s.
void LockProvider::reportWrongPin()
{
    const int count = m_wrongPins + 1;
    std::optional<QDateTime> retryAt;
    const int over = count - m_timings.freeWrongPins;
    if (over >= 0) {
        // 30 s, doubled per further entry; past 2^20 the longest wait has long been reached.
        const std::chrono::milliseconds doubled =
            m_timings.firstPinWait * (std::int64_t(1) << std::min(over, 20));
        const std::chrono::milliseconds wait = std::min(doubled, m_timings.longestPinWait);
        retryAt = m_clock.now().addMSecs(wait.count());
    }
    setWrongPins(count, retryAt);
    emit changed();
}

// Memory is set first, so the wait holds in this run even if a preference write fails. It does not
// emit changed(); the callers do that once the rest of their state is set.
void LockProvider::setWrongPins(int count, std::optional<QDateTime> retryAt)
{
    m_wrongPins = count;
    m_pinRetryAt = std::move(retryAt);
    // Kept so that a restart does not restore the free attempts; a failed write only costs that.
    if (count == 0) {
        (void)m_preferences.remove(kWrongPins);
        (void)m_preferences.remove(kRetryAt);
        return;
    }
    (void)m_preferences.setInt(kWrongPins, count);
    // Without a wait the old retry time has to go, or the next load() would bring it back beside
    // the new count.
    if (m_pinRetryAt)
        (void)m_preferences.setInt(kRetryAt, m_pinRetryAt->toMSecsSinceEpoch());
    else
        (void)m_preferences.remove(kRetryAt);
}

QCoro::Task<void> LockProvider::load()
{
    m_biometricEnabled = m_preferences.boolean(kBiometric).value_or(false);
    m_requireBiometricOnConnect = m_preferences.boolean(kRequireOnConnect).value_or(false);
    m_policy = LockPolicyExt::fromKey(m_preferences.string(kPolicy));
    // Clamped as a 64-bit number before it is narrowed to int: a huge stored value becomes 1000
    // instead of wrapping, a negative one 0, and the later + 1 cannot overflow.
    m_wrongPins = int(std::clamp<qint64>(m_preferences.integer(kWrongPins).value_or(0), 0, 1000));
    // load() can run again, so a retry time from before must not survive when its key is gone.
    m_pinRetryAt.reset();
    if (const auto at = m_preferences.integer(kRetryAt))
        m_pinRetryAt = QDateTime::fromMSecsSinceEpoch(*at).toUTC();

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
        // The unique connection matters because load() can be repeated; a second connection would
        // run the handler twice for one change.
        connect(m_lifecycle, &AppLifecycle::stateChanged, this,
                &LockProvider::didChangeAppLifecycleState, Qt::UniqueConnection);
    }
}

QCoro::Task<QString> LockProvider::storedForm(QString pin)
{
    // The lambda captures copies and not this, so the worker thread touches no member.
    const int iterations = m_timings.pinIterations;
    auto deriving = onWorkerFor(
        this, [pin, iterations] { return PinHash::derive(pin, iterations).toStored(); });
    QString stored = co_await std::move(deriving);
    co_return stored;
}

// The order matters. The key is derived first, then the generation is raised so that a renewal
// still deriving the previous PIN gives up, and the flags change only after the write succeeded; a
// failed write throws and leaves them as they were.
QCoro::Task<bool> LockProvider::setPin(QString pin)
{
    if (!validPinFormat(pin))
        co_return false;
    const QString stored = co_await storedForm(pin);

    // Salt and key are one item: a write either replaces the stored PIN whole or leaves it.
    ++m_pinGeneration;
    throwOnError(co_await m_secrets.write(kPinHash, stored));
    // The salt of the earlier form is no longer read.
    (void)co_await m_secrets.remove(kPinSalt);

    setWrongPins(0, std::nullopt);
    m_hasPin = true;
    m_locked = false;
    emit changed();
    co_return true;
}

// An unreadable store, a missing item and a missing salt all give the default result, matched =
// false, so none of them unlocks.
QCoro::Task<LockProvider::PinMatch> LockProvider::checkPin(QString pin)
{
    const SecretRead item = co_await m_secrets.read(kPinHash);
    SecretRead salt;
    // Only the earlier form keeps its salt apart, so the second read is made just for that form.
    if (item.ok() && item.value && PinHash::isLegacyHash(*item.value))
        salt = co_await m_secrets.read(kPinSalt);
    if (const auto error = !item.ok() ? item.error : salt.error) {
        qWarning().noquote() << QStringLiteral(
                                    "[lock_provider] secure storage unreadable during unlock (%1)")
                                    .arg(*error);
        co_return PinMatch{};
    }
    if (!item.value)
        co_return PinMatch{};
    if (const std::optional<PinHash> stored = PinHash::parse(*item.value)) {
        const PinHash hash = *stored;
        auto checking = onWorkerFor(this, [hash, pin] { return hash.matches(pin); });
        const bool matched = co_await std::move(checking);
        // The item carries its own number of rounds, so it still matches after the configured
        // number was raised: 1000 stored against 2000 configured checks with 1000 and asks for
        // renewal.
        co_return PinMatch{matched, hash.iterations() < m_timings.pinIterations};
    }
    // A value of neither form also ends here, since no salt was read for it.
    if (!salt.value)
        co_return PinMatch{};
    co_return PinMatch{PinHash::legacyMatches(*item.value, *salt.value, pin), true};
}

QCoro::Task<bool> LockProvider::tryUnlockWithPin(QString pin)
{
    if (!m_hasPin)
        co_return true;
    // A running wait refuses before the store is read or a key derived.
    if (pinRetryWait().count() > 0)
        co_return false;
    // Taken before the suspension. If dropPinChecks() raises the counter while the worker runs,
    // the numbers differ afterwards and even a matching PIN unlocks nothing.
    const quint64 generation = m_checkGeneration;
    const PinMatch match = co_await checkPin(pin);
    if (!match.matched || generation != m_checkGeneration)
        co_return false;
    // Not awaited, so the unlock does not wait for a second derivation; only a PIN that has just
    // matched gets here.
    if (match.renew)
        startDetached(renewPin(pin), QStringLiteral("[lock_provider] PIN renewal"));
    unlocked();
    co_return true;
}

QCoro::Task<void> LockProvider::renewPin(QString pin)
{
    // setPin() and reset() raise this number. If it changed during the derivation, the derived
    // text belongs to a PIN no longer in use, and writing it would bring that PIN back.
    const quint64 generation = m_pinGeneration;
    const QString stored = co_await storedForm(pin);
    // A PIN set or removed meanwhile stays as it is.
    if (generation != m_pinGeneration || !m_hasPin)
        co_return;
    // The separate salt is removed only after the new item is written; the other way round, a
    // failed write would leave an earlier-form item that nothing can check.
    if (const auto error = co_await m_secrets.write(kPinHash, stored)) {
        qWarning().noquote()
            << QStringLiteral("[lock_provider] the PIN stays in its earlier form (%1)").arg(*error);
        co_return;
    }
    (void)co_await m_secrets.remove(kPinSalt);
}

// Both ways of unlocking end here. Clearing the time away keeps a resume that follows from locking
// again on an old timestamp, and the test spares the preferences when nothing was counted.
void LockProvider::unlocked()
{
    m_locked = false;
    m_backgroundedAt.reset();
    if (m_wrongPins > 0 || m_pinRetryAt)
        setWrongPins(0, std::nullopt);
    emit changed();
}

// An exception from the authenticator counts as a refusal, so the callers have only one kind of
// failure to handle.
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

// A PIN wait does not hold this up, and success ends that wait through unlocked().
QCoro::Task<bool> LockProvider::tryUnlockWithBiometric(QString reason)
{
    if (!m_hasPin || !m_biometricEnabled)
        co_return false;
    const bool passed = co_await promptUser(reason);
    if (!passed)
        co_return false;
    unlocked();
    co_return true;
}

// Leaves the lock state alone and does not look at the stored options; whether a connect needs
// confirming is for the caller to decide.
QCoro::Task<bool> LockProvider::authenticateForConnect(QString reason)
{
    const bool available = co_await biometricAvailable();
    if (!available)
        co_return false;
    const bool passed = co_await promptUser(reason);
    co_return passed;
}

// Each question is asked only when the one before was answered with yes, and at least one
// biometric must be enrolled. An exception at any step counts as unavailable.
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

// Without a PIN neither unlock call would lift the lock again, so the request is ignored.
void LockProvider::lockNow()
{
    if (!m_hasPin)
        return;
    m_locked = true;
    m_backgroundedAt.reset();
    emit changed();
}

// The generation goes up first, so a renewal still deriving cannot store the PIN again. A failed
// removal throws before the flags change, so the app does not report the PIN as gone while its
// item may remain.
QCoro::Task<void> LockProvider::reset()
{
    ++m_pinGeneration;
    throwOnError(co_await m_secrets.remove(kPinHash));
    throwOnError(co_await m_secrets.remove(kPinSalt));
    m_preferences.setValueOrThrow(kBiometric, false);
    setWrongPins(0, std::nullopt);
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
    // Nothing is awaited here; co_return makes the function a coroutine, so an exception from the
    // write reaches the caller through the task.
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
        // Copied and cleared before the early returns, so the next time away starts with a fresh
        // timestamp.
        const auto since = m_backgroundedAt;
        m_backgroundedAt.reset();
        if (m_locked)
            return;
        const auto threshold = LockPolicyExt::thresholdSeconds(m_policy);
        // Without a timestamp no inactive or paused report came before this resume, so there is no
        // time away to measure.
        if (!threshold || !since)
            return;
        // With after1m, 60000 ms away meets 60 * 1000 and locks, 59999 ms does not. With immediate
        // the threshold is 0, so even a return within the same millisecond locks.
        if (since->msecsTo(m_clock.now()) >= *threshold * 1000) {
            m_locked = true;
            emit changed();
        }
        return;
    }
    // These states neither start nor end the time away.
    case AppLifecycleState::hidden:
    case AppLifecycleState::detached:
        return;
    }
}
