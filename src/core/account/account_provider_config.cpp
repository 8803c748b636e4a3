/*
 * Fetches the account configuration, checks its signature, applies it and caches it, and follows
 * an event stream that triggers further fetches. A fetch passes through the shared flight,
 * withAccessToken and checkConfig before it replaces the held document, reaches the core as policy
 * and lands in the secure store. At start the cached copy goes through the same signature check.
 * Session epoch and fetch order are the shared guards: code that resumes after a wait compares
 * them before touching state, because a sign-out or a newer answer may have come in between.
 * Stream failures lead to a token refresh, a delayed reopen or a sign-out.
 */
#include "account/account_keys.h"
#include "account/account_provider.h"
#include "controlplane/account_service.h"
#include "controlplane/config_event_stream.h"
#include "native/tavrin_bridge.h"
#include "platform/preference_store.h"
#include "platform/secure_store.h"
#include "system/client_log.h"
#include "util/async.h"

#include <algorithm>

namespace {
using Json = nlohmann::ordered_json;

std::optional<Json> decodeObject(const QByteArray &text)
{
    // With exceptions switched off, malformed text yields a discarded value instead of a throw, so
    // bad input and a non-object such as [1] both end as none.
    Json value = Json::parse(text.cbegin(), text.cend(), nullptr, false);
    if (value.is_discarded() || !value.is_object())
        return std::nullopt;
    return value;
}

// A configuration document checked against its signature, off the main thread: documents of
// thousands of nodes take tens of milliseconds to decode and check.
struct CheckedConfig
{
    QString text;
    std::optional<Json> decoded;      // when asked for; a text that is no object is not checked
    std::optional<QString> rejection; // the core's reason, or none when the signature holds
};

// The body is moved into the worker's closure, so the check does not depend on the caller's
// buffer. With `decode` false, `decoded` stays empty and says nothing about the text.
QCoro::Task<CheckedConfig> checkConfig(const QObject *owner, QByteArray body, bool decode)
{
    return onWorkerFor(owner, [body = std::move(body), decode] {
        CheckedConfig checked{QString::fromUtf8(body), std::nullopt, std::nullopt};
        if (decode) {
            checked.decoded = decodeObject(body);
            if (!checked.decoded)
                return checked;
        }
        checked.rejection = TavrinBridge::verifyConfig(checked.text);
        return checked;
    });
}

// The policy part of a configuration goes to the core as soon as the configuration is accepted.
void pushPolicy(const Json &config)
{
    // These defaults are sent when a member is missing or has the wrong type, so each accepted
    // configuration replaces the core's earlier policy. For example, {"policy_disabled": "yes"}
    // sends false and [].
    bool disabled = false;
    Json overlay = Json::array();
    if (const auto it = config.find("policy_disabled"); it != config.end() && it->is_boolean())
        disabled = it->get<bool>();
    if (const auto it = config.find("policy_overlay"); it != config.end() && it->is_array())
        overlay = *it;
    (void)TavrinBridge::setUserPolicyOverlay(disabled, QString::fromStdString(overlay.dump()));
}
} // namespace

// The order of the tests decides the outcome: nodes win over the plan. Three nodes give updated
// with 3; an empty node list with a non-empty plan string gives empty; neither gives noPlan.
RefreshReport AccountProvider::_reportFor(const std::optional<Json> &config)
{
    if (!config)
        return RefreshReport::failed(QStringLiteral("no config"));
    if (const auto nodes = config->find("nodes");
        nodes != config->end() && nodes->is_array() && !nodes->empty())
        return RefreshReport{RefreshOutcome::updated, int(nodes->size()), std::nullopt};
    if (const auto plan = config->find("plan");
        plan != config->end() && plan->is_string() && !plan->get_ref<const std::string &>().empty())
        return RefreshReport::of(RefreshOutcome::empty);
    return RefreshReport::of(RefreshOutcome::noPlan);
}

void AccountProvider::_setServerConfig(std::optional<Json> config)
{
    m_serverConfig = std::move(config);
    // Counts up even when none replaces none, so a changed revision does not prove that the
    // content differs.
    ++m_serverConfigRevision;
}

// Emits changed() only on the first call after the flag was cleared; repeated failures stay
// silent.
void AccountProvider::markConfigAttempted()
{
    if (m_configAttempted)
        return;
    m_configAttempted = true;
    notify();
}

SingleFlight<RefreshReport> &AccountProvider::configRefresh()
{
    // A fetch of an earlier session answers nothing for this one: it is left to end alone.
    if (m_configRefreshEpoch != m_sessionEpoch) {
        m_configRefresh = std::make_unique<SingleFlight<RefreshReport>>();
        m_configRefreshEpoch = m_sessionEpoch;
    }
    return *m_configRefresh;
}

QCoro::Task<RefreshReport> AccountProvider::refreshConfig()
{
    auto fetch = [this] {
        return fetchConfig();
    };
    auto flight = configRefresh().run(fetch);
    RefreshReport report = co_await std::move(flight);
    co_return report;
}

// Waits until the running fetch is over, then goes through refreshConfig(). Several waiters may
// end up sharing one new fetch, which is enough because it began after each of them called. The
// flight is looked up again after the wait, since the session may have changed.
QCoro::Task<RefreshReport> AccountProvider::refreshConfigAfterCurrent()
{
    auto running = configRefresh().waitIdle();
    co_await std::move(running);
    auto fetch = refreshConfig();
    RefreshReport report = co_await std::move(fetch);
    co_return report;
}

QCoro::Task<RefreshReport> AccountProvider::fetchConfig()
{
    if (!m_service || !m_session) {
        markConfigAttempted();
        co_return RefreshReport::of(RefreshOutcome::signedOut);
    }
    // This copy keeps the client alive until the request ends, even if a change of server address
    // replaces m_service meanwhile.
    std::shared_ptr<AccountService> service = m_service;
    // Epoch and order are taken before the first wait. The epoch tells whether the answer still
    // belongs to the current session, the order whether a later fetch has overtaken it.
    const quint64 epoch = m_sessionEpoch;
    const quint64 order = ++m_configFetchesStarted;
    const ConfigSelection selection = m_locationSelection.toConfigSelection();
    // The tag is read when the request is sent, so a retry carries the current one.
    auto fetch = [this, service, selection](QString token) {
        return service->getConfig(token, selection, m_configEtag);
    };
    ClientConfigBlob blob;
    std::exception_ptr failure;
    // Failures are only recorded in the handlers, because C++ does not allow co_await inside a
    // catch block and the rejection path has to wait.
    bool rejected = false;
    try {
        auto request = withAccessToken(fetch);
        blob = co_await std::move(request);
    } catch (const AuthException &) {
        rejected = true;
    } catch (...) {
        failure = std::current_exception();
    }
    // The answer belongs to a session that is gone.
    const auto sessionGone = [this] {
        return m_session ? _reportFor(m_serverConfig)
                         : RefreshReport::of(RefreshOutcome::signedOut);
    };
    if (epoch != m_sessionEpoch)
        co_return sessionGone();
    if (rejected) {
        const bool signOut = co_await _authRejectionShouldLogout();
        if (signOut) {
            co_await signOutAfterRejection();
            co_return RefreshReport::of(RefreshOutcome::authExpired);
        }
        markConfigAttempted();
        co_return RefreshReport::failed(QStringLiteral("auth"));
    }
    if (failure) {
        markConfigAttempted();
        co_return RefreshReport::failed(describeException(failure));
    }
    // An answer without a document leaves the held configuration, its tag and the cache as they
    // are, and reports on what is held.
    if (!blob.config) {
        markConfigAttempted();
        co_return _reportFor(m_serverConfig);
    }

    // The signature covers the text as received; a re-encoding may differ from it.
    auto checking = checkConfig(this, blob.body, false);
    const CheckedConfig checked = co_await std::move(checking);
    // Checking the signature was another wait, so the session is compared again before anything is
    // applied.
    if (epoch != m_sessionEpoch)
        co_return sessionGone();
    const QString &text = checked.text;
    // A rejected document never reaches m_serverConfig, the core or the cache; the previous
    // configuration and tag stay in use.
    if (const auto &reason = checked.rejection) {
        clientLog(QStringLiteral("config from server rejected: ") + *reason);
        co_return RefreshReport::failed(QStringLiteral("rejected: ") + *reason);
    }
    // Computed before blob.config is moved away below. If fetch 5 has been applied when fetch 4
    // gets here, 4 <= 5 holds and fetch 4 only returns its report.
    const RefreshReport report = _reportFor(blob.config);
    if (order <= m_configFetchApplied)
        co_return report; // a fetch started later has already been applied

    // Set before the cache write is awaited, so restoreConfigCache() and older fetches already see
    // that a newer document is in place.
    m_configFetchApplied = order;
    _setServerConfig(std::move(blob.config));
    m_configEtag = blob.etag;
    pushPolicy(*m_serverConfig);
    // The cache first, then its tag: a stored tag always belongs to the cached document.
    const std::optional<QString> cacheError =
        co_await m_secrets.write(AccountKeys::configCache(), text);
    // The session ended during the write, and its wipe may have run before the document was
    // stored. The document is therefore removed again; its tag has not been written yet.
    if (epoch != m_sessionEpoch) {
        const std::optional<QString> removed =
            co_await m_secrets.remove(AccountKeys::configCache());
        Q_UNUSED(removed);
        co_return report;
    }
    // Only the newest applied fetch may touch the stored tag. If the write failed or the answer
    // had no tag, the old tag is removed, as it would describe a different document.
    if (order == m_configFetchApplied) {
        if (!cacheError && blob.etag)
            (void)m_prefs.setString(AccountKeys::configEtag(), *blob.etag);
        else
            (void)m_prefs.remove(AccountKeys::configEtag());
    }
    m_configAttempted = true;
    notify();
    co_return report;
}

// Memory is cleared before the first wait, so a request sent meanwhile carries no old tag. The
// preference store is cleared too, because restoreConfigCache() falls back to a copy there. The
// caller emits changed().
QCoro::Task<void> AccountProvider::_resetConfigCache()
{
    _setServerConfig(std::nullopt);
    m_configEtag.reset();
    const std::optional<QString> error = co_await m_secrets.remove(AccountKeys::configCache());
    Q_UNUSED(error);
    (void)m_prefs.remove(AccountKeys::configCache());
    (void)m_prefs.remove(AccountKeys::configEtag());
}

QCoro::Task<RefreshReport> AccountProvider::forceRefreshConfig()
{
    // A conditional fetch under way would answer from the cache about to be forgotten.
    auto running = configRefresh().waitIdle();
    co_await std::move(running);
    // Without a tag the next request is unconditional. The old configuration is already gone at
    // this point, so a failed fetch leaves none held.
    co_await _resetConfigCache();
    m_configAttempted = false;
    notify();
    RefreshReport report = co_await refreshConfig();
    co_return report;
}

QCoro::Task<RefreshReport> AccountProvider::refreshNow()
{
    // A second call does not join the running refresh; it returns at once with "in flight".
    if (m_manualRefreshInFlight)
        co_return RefreshReport::failed(QStringLiteral("in flight"));
    if (!m_service || !m_session)
        co_return RefreshReport::of(RefreshOutcome::signedOut);
    m_manualRefreshInFlight = true;
    notify();
    std::exception_ptr failure;
    RefreshReport report;
    try {
        co_await refreshMe();
        co_await refreshSubscription();
        // The two refreshes above may have ended the session, which was present at the start, so
        // its absence here is reported as authExpired.
        if (!m_session) {
            report = RefreshReport::of(RefreshOutcome::authExpired);
        } else {
            report = co_await forceRefreshConfig();
            QString line = QStringLiteral("[account] manual refresh: ") +
                           refreshOutcomeName(report.outcome) + QStringLiteral(" nodes=") +
                           QString::number(report.nodes);
            if (report.detail)
                line += QStringLiteral(" (") + *report.detail + QStringLiteral(")");
            clientLog(line);
        }
    } catch (...) {
        // Kept until the in-flight flag is cleared and announced; otherwise a failure would block
        // every later manual refresh.
        failure = std::current_exception();
    }
    m_manualRefreshInFlight = false;
    notify();
    if (failure)
        std::rethrow_exception(failure);
    co_return report;
}

QCoro::Task<void> AccountProvider::restoreConfigCache()
{
    m_configEtag = m_prefs.string(AccountKeys::configEtag());
    const SecretRead read = co_await m_secrets.read(AccountKeys::configCache());
    std::optional<QString> text = read.value;
    if (!text) {
        if (const auto older = m_prefs.string(AccountKeys::configCache())) {
            text = older;
            // The older copy goes only once the secure store holds it.
            const std::optional<QString> error =
                co_await m_secrets.write(AccountKeys::configCache(), *older);
            if (!error)
                (void)m_prefs.remove(AccountKeys::configCache());
        }
    }
    if (!text)
        co_return;
    // Compared after the check to detect a fetch applied meanwhile. If it was 0 and fetch 1 has
    // been applied, the cached document is dropped and the tag of fetch 1 stays.
    const quint64 appliedBefore = m_configFetchApplied;
    // Decoding is requested here because the cache holds only text, while a fetched answer arrives
    // already decoded.
    auto checking = checkConfig(this, text->toUtf8(), true);
    CheckedConfig checked = co_await std::move(checking);
    if (m_configFetchApplied != appliedBefore)
        co_return; // a fresh answer arrived meanwhile and is newer than the cache
    if (!checked.decoded) {
        // With no usable document, a tag would let the server answer "unchanged" about something
        // that is not held.
        m_configEtag.reset();
        co_return;
    }
    if (const auto &reason = checked.rejection) {
        clientLog(QStringLiteral("config cache rejected: ") + *reason);
        // A copy that fails its signature is removed from both stores together with its tag, so
        // the next start does not load it again.
        m_configEtag.reset();
        const std::optional<QString> error = co_await m_secrets.remove(AccountKeys::configCache());
        Q_UNUSED(error);
        (void)m_prefs.remove(AccountKeys::configCache());
        (void)m_prefs.remove(AccountKeys::configEtag());
        co_return;
    }
    _setServerConfig(std::move(checked.decoded));
}

void AccountProvider::startConfigStream()
{
    // Recorded even if no stream can be opened now, since openConfigStream() and the reopen
    // scheduling both consult it.
    m_configStreamWanted = true;
    if (!m_configStream && !m_configStreamOpening)
        _openConfigStream();
}

void AccountProvider::stopConfigStream()
{
    // An open that is waiting for a token refresh sees this flag when it resumes and creates no
    // stream. It clears m_configStreamOpening itself, so that flag is left alone here.
    m_configStreamWanted = false;
    // Whoever wants the stream again fetches the configuration then.
    m_configStreamMissedEvents = false;
    m_configStreamRetriedAuth = false;
    m_configStreamTimer.stop();
    m_configStream.reset();
}

void AccountProvider::_openConfigStream()
{
    startDetached(openConfigStream(), QStringLiteral("configuration stream"));
}

QCoro::Task<void> AccountProvider::openConfigStream()
{
    if (!m_configStreamWanted || m_configStream || m_configStreamOpening || !m_service ||
        !m_session)
        co_return;
    // Set before the first wait, so a second call during the token refresh returns at the guard
    // above and cannot create another stream.
    m_configStreamOpening = true;
    // With refreshAhead at 60 s, a token with 45 s left is refreshed first, and one with 75 s left
    // is used as it is.
    if (m_session->expiresAt < m_clock.now().addMSecs(m_timings.refreshAhead.count())) {
        bool refreshed = true;
        try {
            Session fresh = co_await _refreshSession();
            Q_UNUSED(fresh);
        } catch (...) {
            refreshed = false;
        }
        if (!refreshed) {
            m_configStreamOpening = false;
            _scheduleConfigStreamReconnect();
            co_return;
        }
    }
    // Checked again because the stream may have been stopped or the session wiped during the
    // refresh.
    if (m_configStreamWanted && m_session && m_service) {
        m_configStream.reset(m_service->streamConfigEvents(m_session->accessToken).release());
        ConfigEventStream *stream = m_configStream.get();
        connect(stream, &ConfigEventStream::opened, this, &AccountProvider::onConfigStreamOpened);
        connect(stream, &ConfigEventStream::event, this, [this](const QString &) {
            // Only an announced change resets the delay; a mere open does not, so a stream that
            // opens and drops at once keeps backing off.
            m_configStreamBackoffMs = int(m_timings.streamBackoffFirst.count());
            // A fetch under way may have been answered before the change.
            startDetached(refreshConfigAfterCurrent(), QStringLiteral("configuration refresh"));
        });
        connect(stream, &ConfigEventStream::failed, this, &AccountProvider::onConfigStreamFailed);
        connect(stream, &ConfigEventStream::finished, this,
                &AccountProvider::_scheduleConfigStreamReconnect);
        stream->start();
    }
    m_configStreamOpening = false;
}

void AccountProvider::onConfigStreamOpened()
{
    m_configStreamRetriedAuth = false;
    // An accepted token clears the remembered first rejection, so a later one is counted afresh.
    authSucceeded();
    if (!std::exchange(m_configStreamMissedEvents, false))
        return;
    // What changed while the stream was down was announced to nobody: ask once, by tag.
    startDetached(refreshConfigAfterCurrent(),
                  QStringLiteral("configuration refresh after the stream reopened"));
}

void AccountProvider::onConfigStreamFailed(std::exception_ptr error)
{
    bool refused = false;
    // Rethrown only to sort the failure by type: an AuthException means the token was refused,
    // anything else leads to a delayed reopen.
    try {
        std::rethrow_exception(error);
    } catch (const AuthException &) {
        refused = true;
    } catch (...) {
    }
    if (!refused) {
        _scheduleConfigStreamReconnect();
        return;
    }
    // Released here: the stream's end must not schedule a reopen of its own.
    m_configStream.reset();
    // The flag is handed on and cleared in one step. The first refusal passes false and leads to a
    // refresh; a refusal right after that refresh passes true and goes straight to the rejection
    // rule.
    startDetached(afterConfigStreamRejected(std::exchange(m_configStreamRetriedAuth, false)),
                  QStringLiteral("configuration stream token"));
}

QCoro::Task<void> AccountProvider::afterConfigStreamRejected(bool retried)
{
    const quint64 epoch = m_sessionEpoch;
    if (!retried && m_session) {
        bool refreshed = false;
        bool rejected = false;
        try {
            Session fresh = co_await _refreshSession();
            Q_UNUSED(fresh);
            refreshed = true;
        } catch (const AuthException &) {
            rejected = true;
        } catch (...) {
        }
        if (epoch != m_sessionEpoch)
            co_return;
        if (refreshed) {
            m_configStreamRetriedAuth = true;
            _openConfigStream();
            co_return;
        }
        // The refresh failed for a reason other than a rejection, which says nothing about the
        // account, so the stream is just retried later.
        if (!rejected) {
            _scheduleConfigStreamReconnect();
            co_return;
        }
    }
    if (!m_session || epoch != m_sessionEpoch)
        co_return;
    const bool signOut = co_await _authRejectionShouldLogout();
    // The decision was awaited; a session started meanwhile must not be signed out for the old
    // one's refusal.
    if (epoch != m_sessionEpoch)
        co_return;
    if (signOut) {
        co_await signOutAfterRejection();
        co_return;
    }
    _scheduleConfigStreamReconnect();
}

void AccountProvider::_scheduleConfigStreamReconnect()
{
    m_configStream.reset();
    if (!m_configStreamWanted)
        return;
    // Set for each lost or failed stream while one is wanted, so the next successful open fetches
    // the configuration once.
    m_configStreamMissedEvents = true;
    m_configStreamTimer.stop();
    // The timer takes the current delay before it is doubled for the next time. From 1 s with the
    // default limits the delays run 1, 2, 4, 8, 16 and then 30 s, as 32 is clamped.
    m_configStreamTimer.start(m_configStreamBackoffMs);
    const int first = int(m_timings.streamBackoffFirst.count());
    const int most = int(m_timings.streamBackoffMax.count());
    m_configStreamBackoffMs = std::clamp(m_configStreamBackoffMs * 2, first, most);
}
