/*
 * Keeps the signed-in session usable: it hands out access tokens, renews them, and stores,
 * restores and wipes the session's keys. tokenForRequest() and tokenAfterRejection() both renew
 * through _refreshSession(), which lets concurrent callers share one refresh. m_sessionEpoch ties
 * the parts together: beginSession() and _clearSessionLocal() raise it, and a refresh that
 * finishes under another epoch is discarded and logged out on its server. TunnelConfig receives
 * the access token whenever a session is stored or read and loses it on a wipe. A rejected session
 * should be ended only after _authRejectionShouldLogout() has seen the rejection confirmed.
 */
#include "account/account_keys.h"
#include "account/account_provider.h"
#include "controlplane/account_service.h"
#include "native/core_console.h"
#include "native/tavrin_bridge.h"
#include "platform/preference_store.h"
#include "platform/secure_store.h"
#include "tunnel/tunnel_config.h"
#include "util/async.h"
#include "util/with_timeout.h"

#include <vector>

namespace {
// Writes local time without an offset, and _readStoredSession() parses it with the same format as
// local time. Changing one side alone would shift or invalidate stored expiries.
QString expiryText(const QDateTime &at)
{
    return at.toLocalTime().toString(Qt::ISODateWithMs);
}

// The order is part of the contract: _readStoredSession() uses positions 0, 1 and 2 as access
// token, refresh token and expiry.
QStringList sessionKeys()
{
    return {AccountKeys::accessToken(), AccountKeys::refreshToken(),
            AccountKeys::accessExpiresAt()};
}

// The order the three keys are written in. The refresh token goes first: a crash between two
// writes then leaves either a refresh token alone (no session; removed at the next start) or
// the new refresh token beside the previous access token, which still signs in. The other way
// round, a crash during a token refresh kept the new access token with the refresh token the
// server had just retired.
struct KeyWrite
{
    QString key;
    QString value;
};

std::vector<KeyWrite> writeOrder(const QString &access, const QString &refresh,
                                 const QString &expires)
{
    return {{AccountKeys::refreshToken(), refresh},
            {AccountKeys::accessToken(), access},
            {AccountKeys::accessExpiresAt(), expires}};
}

struct StoredPair
{
    std::optional<QString> access;
    std::optional<QString> refresh;
    std::optional<QString> expires;

    // The expiry is left out on purpose: a pair without one is still a session and gets an assumed
    // lifetime when read.
    bool complete() const { return access && refresh; }
};
} // namespace

// Renews a token that is about to lapse before handing it out, so requests seldom meet an expired
// one.
QCoro::Task<QString> AccountProvider::tokenForRequest()
{
    if (!m_session || !m_service)
        throw AuthException(QStringLiteral("not_logged_in"), 401);
    // If refreshAhead were 60 s, a token with 30 s left would be renewed now and one with 120 s
    // left used as it is.
    if (m_session->expiresAt < m_clock.now().addMSecs(m_timings.refreshAhead.count())) {
        try {
            Session fresh = co_await _refreshSession();
            Q_UNUSED(fresh);
        } catch (const AuthException &) {
            throw;
        } catch (...) {
            // Another kind of failure: the current token may still be accepted.
        }
    }
    // The session may have been wiped during the co_await, which would leave m_session empty.
    if (!m_session)
        throw AuthException(QStringLiteral("not_logged_in"), 401);
    const QString token = m_session->accessToken;
    co_return token;
}

// Renews regardless of the recorded expiry, since the server has already turned the token down.
// For the same reason no failure is swallowed: there is no usable token to fall back on.
QCoro::Task<QString> AccountProvider::tokenAfterRejection()
{
    if (!m_session || !m_service)
        throw AuthException(QStringLiteral("not_logged_in"), 401);
    Session fresh = co_await _refreshSession();
    Q_UNUSED(fresh);
    if (!m_session)
        throw AuthException(QStringLiteral("not_logged_in"), 401);
    const QString token = m_session->accessToken;
    co_return token;
}

// Concurrent callers join the running refresh. Separate ones would send the same refresh token
// twice, and the server retires it on use.
QCoro::Task<Session> AccountProvider::_refreshSession()
{
    if (!m_session)
        throw AuthException(QStringLiteral("not_logged_in"), 401);
    // Epoch and token are captured together before anything suspends, so they describe the same
    // session.
    const quint64 epoch = m_sessionEpoch;
    const QString refreshToken = m_session->refreshToken;
    auto operation = [this, epoch, refreshToken]() {
        return refreshForEpoch(epoch, refreshToken);
    };
    Session fresh = co_await m_refreshInFlight.run(operation);
    co_return fresh;
}

QCoro::Task<Session> AccountProvider::refreshForEpoch(quint64 epoch, QString refreshToken)
{
    // A discarded result is ended on the server that issued it.
    const std::shared_ptr<AccountService> issuer = m_service;
    Session fresh = co_await _refreshWithRecovery(refreshToken);
    // The session this refresh started from may have been wiped or replaced meanwhile; its
    // result must not bring a signed-out session back.
    if (epoch != m_sessionEpoch) {
        // The server has just issued this token pair, but nobody will hold it, so it is ended
        // there. If a new session has begun meanwhile, the callers get that one.
        sendLogout(issuer, fresh.refreshToken);
        if (!m_session)
            throw AuthException(QStringLiteral("not_logged_in"), 401);
        const Session current = *m_session;
        co_return current;
    }
    // Set in memory before the slower key writes, so requests made in the meantime already use the
    // new token.
    m_session = fresh;
    co_await _storeSession(fresh);
    if (epoch != m_sessionEpoch) {
        // Wiped while the keys were written: remove what this store may have put back.
        co_await removeSessionKeys();
        sendLogout(issuer, fresh.refreshToken);
        if (!m_session)
            throw AuthException(QStringLiteral("not_logged_in"), 401);
        const Session current = *m_session;
        co_return current;
    }
    co_return fresh;
}

// When the refresh token is refused, looks whether storage holds a different one and tries that
// once. If memory has R1 and storage R2, R2 is sent; if storage also has R1, the first error is
// rethrown. Other kinds of failure pass straight through.
QCoro::Task<Session> AccountProvider::_refreshWithRecovery(QString refreshToken)
{
    std::shared_ptr<AccountService> service = m_service;
    if (!service)
        throw AuthException(QStringLiteral("not_logged_in"), 401);
    // Kept outside the handler because co_await is not allowed inside a catch block.
    std::exception_ptr firstFailure;
    try {
        auto call = service->refresh(refreshToken);
        Session fresh = co_await std::move(call);
        co_return fresh;
    } catch (const AuthException &) {
        firstFailure = std::current_exception();
    }
    std::optional<Session> stored = co_await _readStoredSession();
    if (!stored || stored->refreshToken == refreshToken)
        std::rethrow_exception(firstFailure);
    auto retry = service->refresh(stored->refreshToken);
    Session fresh = co_await std::move(retry);
    co_return fresh;
}

// Ignores a failed write: the session goes on in memory and only its survival across a restart is
// at stake.
QCoro::Task<void> AccountProvider::_storeSession(Session session)
{
    const bool stored = co_await _tryStoreSession(std::move(session));
    Q_UNUSED(stored);
}

QCoro::Task<bool> AccountProvider::_tryStoreSession(Session session)
{
    // Done before the write, so the tunnel gets the new token even if storage fails.
    TunnelConfig::setPolicyAccessToken(session.accessToken);
    const bool stored = co_await writeSessionKeys(session.accessToken, session.refreshToken,
                                                  expiryText(session.expiresAt));
    co_return stored;
}

// Stops at the first failure and leaves the keys already written in place. _readStoredSession()
// deals with such a partial set.
QCoro::Task<bool> AccountProvider::writeSessionKeys(QString access, QString refresh,
                                                    QString expires)
{
    const std::vector<KeyWrite> writes = writeOrder(access, refresh, expires);
    for (const KeyWrite &write : writes) {
        // A null value means unknown and leaves the stored key as it is; an empty but non-null
        // string is written.
        if (write.value.isNull())
            continue;
        const std::optional<QString> error = co_await m_secrets.write(write.key, write.value);
        if (error) {
            CoreConsole::print(QStringLiteral("[account] secure storage write failed: ") + *error);
            co_return false;
        }
    }
    co_return true;
}

// Looks in the secure store, then the preferences, then the session file, and moves a session
// found in an older place into the secure store. It does not set m_session; that is left to the
// caller.
QCoro::Task<std::optional<Session>> AccountProvider::_readStoredSession(bool *fromSecureStore)
{
    if (fromSecureStore)
        *fromSecureStore = false;
    const QStringList keys = sessionKeys();
    StoredPair pair;
    bool secureReadable = true;
    // Parallel to sessionKeys(), so index i fills the field that belongs to keys[i].
    std::optional<QString> *targets[] = {&pair.access, &pair.refresh, &pair.expires};
    for (int i = 0; i < keys.size(); ++i) {
        const SecretRead read = co_await m_secrets.read(keys[i]);
        if (!read.ok()) {
            CoreConsole::print(QStringLiteral("AccountProvider: secure_storage read failed: ") +
                               *read.error);
            // A partly read pair is dropped whole. The store is also marked unreadable, so the
            // cleanup below does not delete keys that may be fine but could not be read this time.
            pair = StoredPair{};
            secureReadable = false;
            break;
        }
        *targets[i] = read.value;
    }
    // What a write cut short left behind: a token without its partner is no session.
    const bool secureLeftover =
        secureReadable && !pair.complete() && (pair.access || pair.refresh || pair.expires);

    enum class Source
    {
        Secure,
        Preferences,
        File,
    };
    Source source = Source::Secure;
    // A source replaces the pair as a whole; an access token from one place is never combined with
    // a refresh token from another.
    if (!pair.complete()) {
        StoredPair older{m_prefs.string(keys[0]), m_prefs.string(keys[1]), m_prefs.string(keys[2])};
        if (older.complete()) {
            pair = older;
            source = Source::Preferences;
        }
    }
    if (!pair.complete()) {
        if (const auto file = m_sessionFile.read()) {
            pair = StoredPair{file->access, file->refresh, std::nullopt};
            if (file->expires)
                pair.expires = expiryText(*file->expires);
            source = Source::File;
        }
    }
    if (!pair.complete()) {
        if (secureLeftover)
            co_await removeSessionKeys();
        co_return std::nullopt;
    }
    // Describes where the session was found, so it stays false even if the move below succeeds.
    if (fromSecureStore)
        *fromSecureStore = source == Source::Secure;

    if (source != Source::Secure) {
        // The older copy goes only once the secure store holds the session; otherwise it is
        // taken over again at the next start.
        const bool moved = co_await writeSessionKeys(*pair.access, *pair.refresh,
                                                     pair.expires.value_or(QString()));
        if (moved && source == Source::Preferences) {
            for (const QString &key : keys)
                (void)m_prefs.remove(key);
        } else if (moved) {
            m_sessionFile.remove();
        }
    }

    Session session;
    session.accessToken = *pair.access;
    session.refreshToken = *pair.refresh;
    QDateTime expires;
    if (pair.expires)
        expires = QDateTime::fromString(*pair.expires, Qt::ISODateWithMs);
    // A missing or unparsable expiry is replaced by an assumption: read at 12:00 with a lifetime
    // of 10 minutes, the token counts as valid until 12:10.
    session.expiresAt = expires.isValid()
                            ? expires
                            : m_clock.now().addMSecs(m_timings.unknownExpiryLifetime.count());
    TunnelConfig::setPolicyAccessToken(session.accessToken);
    co_return session;
}

// The access token goes first, so a removal cut short after it leaves an incomplete pair, which
// does not count as a session.
QCoro::Task<void> AccountProvider::removeSessionKeys()
{
    for (const QString &key : sessionKeys()) {
        const std::optional<QString> error = co_await m_secrets.remove(key);
        if (error)
            break;
    }
}

// Changes memory only; writing the keys is a separate step. Raising the epoch makes refreshes and
// location fetches begun earlier drop their results.
void AccountProvider::beginSession(Session session)
{
    ++m_sessionEpoch;
    m_session = std::move(session);
    m_sessionReadFromSecureStore = false;
}

// Clears everything in memory before the first co_await, so code that runs while the keys are
// being removed already finds no session. The server is not told; that is the job of sendLogout().
QCoro::Task<void> AccountProvider::_clearSessionLocal()
{
    stopConfigStream();
    ++m_sessionEpoch;
    m_session.reset();
    m_sessionReadFromSecureStore = false;
    m_me.reset();
    _setServerConfig(std::nullopt);
    m_configEtag.reset();
    // Counts each configuration fetch started so far as dealt with: with 7 started and 5 applied,
    // both counters now read 7.
    m_configFetchApplied = m_configFetchesStarted;
    m_configAttempted = false;
    TunnelConfig::setPolicyAccessToken(QString());

    co_await removeSessionKeys();
    m_sessionFile.remove();
    const std::optional<QString> cacheError = co_await m_secrets.remove(AccountKeys::configCache());
    Q_UNUSED(cacheError);
    // _readStoredSession() falls back to these copies and to the session file, so a session left
    // there would be restored at the next start.
    for (const QString &key : sessionKeys())
        (void)m_prefs.remove(key);
    for (const QString &key : {AccountKeys::meCache(), AccountKeys::configCache(),
                               AccountKeys::configEtag(), AccountKeys::locationSelection()})
        (void)m_prefs.remove(key);

    m_locationSelection = LocationSelection::automatic();
    // An optional hook. Its failure is only logged, so the location cache below is still dropped.
    if (m_clearDevicePolicy) {
        try {
            auto clear = m_clearDevicePolicy();
            co_await std::move(clear);
        } catch (...) {
            logDetachedFailure(QStringLiteral("device policy clear"),
                               describeException(std::current_exception()));
        }
    }
    forgetLocations();
}

// Returns at once and lets the request run detached, limited by logoutLimit, so signing out does
// not wait for a slow server.
void AccountProvider::sendLogout(std::shared_ptr<AccountService> service,
                                 const QString &refreshToken)
{
    if (!service || refreshToken.isEmpty())
        return;
    const auto limit = m_timings.logoutLimit;
    // Captures nothing and takes its values as parameters: those are copied into the coroutine
    // frame, while captures would vanish with the lambda when sendLogout() returns.
    auto request = [](std::shared_ptr<AccountService> svc, QString token,
                      std::chrono::milliseconds within) -> QCoro::Task<void> {
        auto call = svc->logout(std::move(token));
        const bool done = co_await withTimeout(std::move(call), within);
        Q_UNUSED(done);
    };
    startDetached(request(service, refreshToken, limit), QStringLiteral("logout"));
}

// While the tunnel is reconnecting a rejection is not taken at face value; in any other state,
// even an empty one, it counts.
bool authRejectionIsGenuineForState(const QString &state)
{
    return state != u"reconnecting";
}

QCoro::Task<bool> AccountProvider::_authRejectionIsGenuine()
{
    try {
        co_return authRejectionIsGenuineForState(TavrinBridge::getConnectionState());
    } catch (...) {
        // If the state cannot be read, the rejection is taken as genuine.
        co_return true;
    }
}

// Asks for two genuine rejections far enough apart. With rejectionConfirmAfter at 30 s, one at 0 s
// is recorded, one at 10 s is absorbed and one at 30 s returns true. Rejections during a reconnect
// return early and leave the recorded time untouched.
QCoro::Task<bool> AccountProvider::_authRejectionShouldLogout()
{
    const bool genuine = co_await _authRejectionIsGenuine();
    if (!genuine)
        co_return false;
    const QDateTime now = m_clock.now();
    if (m_firstAuthRejectionAt &&
        m_firstAuthRejectionAt->msecsTo(now) >= m_timings.rejectionConfirmAfter.count()) {
        m_firstAuthRejectionAt.reset();
        CoreConsole::print(
            QStringLiteral("[account] auth rejection re-confirmed on a later cycle — logging out"));
        co_return true;
    }
    // Only the first time is kept; overwriting it on each repeat would keep postponing the
    // confirmation.
    if (!m_firstAuthRejectionAt)
        m_firstAuthRejectionAt = now;
    CoreConsole::print(QStringLiteral(
        "[account] auth rejection absorbed, awaiting re-confirmation before logout (tavrin-ml99)"));
    co_return false;
}
