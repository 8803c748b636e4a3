/*
 * Restores the account's local state at start and moves it to another server address when asked.
 * load() settles the address first, wipes what belonged to a different one, builds the service,
 * and only then reads the session, caches and preferences. Listeners are notified once all of that
 * is in place, and network fetches follow in the background. setServerUrl() uses the same wipe,
 * install and publish steps for an address given at run time.
 */
#include "account/account_provider.h"

#include "account/account_keys.h"
#include "account/device_id_service.h"
#include "account/server_url_rule.h"
#include "controlplane/account_service.h"
#include "controlplane/config_event_stream.h"
#include "platform/preference_store.h"
#include "routing/device_policy_scope.h"
#include "system/client_log.h"
#include "tavrin_build_settings.h"
#include "tunnel/tunnel_config.h"
#include "util/async.h"
#include "util/record_format_error.h"

#include <stdexcept>

namespace {
// Acts as the deleter of m_configStream: resetting that pointer stops the stream at once, while
// the object itself is freed later from the event loop.
void releaseStream(ConfigEventStream *stream)
{
    if (!stream)
        return;
    // The stream may be the sender of the signal being handled.
    stream->stop();
    stream->deleteLater();
}

// The stored JSON text under `key` as an object, or nothing.
std::optional<nlohmann::ordered_json> storedObject(const PreferenceStore &prefs, const QString &key)
{
    const auto text = prefs.string(key);
    if (!text)
        return std::nullopt;
    const QByteArray utf8 = text->toUtf8();
    // The last argument turns parse exceptions off, so broken text yields a discarded value. Valid
    // JSON that is not an object, such as an array, is refused as well.
    auto value = nlohmann::ordered_json::parse(utf8.cbegin(), utf8.cend(), nullptr, false);
    if (value.is_discarded() || !value.is_object())
        return std::nullopt;
    return value;
}
} // namespace

AccountProvider::AccountProvider(QStringList serverFronts, PreferenceStore &preferences,
                                 SecureStore &secrets, AccountProviderSeams seams, QObject *parent)
    : QObject(parent)
    , m_prefs(preferences)
    , m_secrets(secrets)
    , m_clock(seams.clock ? *seams.clock : Clock::system())
    , m_makeService(std::move(seams.makeService))
    , m_deviceIds(seams.deviceIds ? seams.deviceIds : &DeviceIdService::instance())
    , m_tunnel(seams.tunnel)
    , m_clearDevicePolicy(std::move(seams.clearDevicePolicy))
    , m_timings(seams.timings)
    , m_defaultServerUrl(
          seams.defaultServerUrl.value_or(QString::fromUtf8(BuildSettings::defaultServerUrl)))
    , m_serverFronts(std::move(serverFronts))
    , m_sessionFile(seams.sessionFilePath ? SessionFileStore(*seams.sessionFilePath)
                                          : SessionFileStore())
    , m_configStream(nullptr, &releaseStream)
    , m_configStreamBackoffMs(int(m_timings.streamBackoffFirst.count()))
{
    if (!m_clearDevicePolicy)
        m_clearDevicePolicy = [this] {
            return DevicePolicyScope::clearAll(m_prefs);
        };
    m_configStreamTimer.setSingleShot(true);
    connect(&m_configStreamTimer, &QTimer::timeout, this, &AccountProvider::_openConfigStream);
}

AccountProvider::~AccountProvider()
{
    m_configStreamWanted = false;
    // The timer is stopped before the stream is released, so no scheduled opening is left pending.
    m_configStreamTimer.stop();
    m_configStream.reset();
}

QString AccountProvider::webOrigin() const
{
    // The default counts only while no address is set at all. "host/api" gives "host", whereas
    // "host/api/" does not match the suffix and is returned whole.
    const QString url = m_serverUrl ? *m_serverUrl : m_defaultServerUrl;
    if (url.endsWith(u"/api"))
        return url.left(url.size() - 4);
    return url;
}

std::optional<QString> AccountProvider::serverUrlProblem(const QString &url)
{
    if (const auto problem = ServerUrlRule::check(url))
        return ServerUrlRule::describe(*problem);
    return std::nullopt;
}

// An empty address gives no service, so users of m_service must allow for null, as load() does. A
// factory passed in through the seams takes precedence over the real service.
std::shared_ptr<AccountService> AccountProvider::makeService(const QString &url) const
{
    if (url.isEmpty())
        return nullptr;
    if (m_makeService)
        return m_makeService(url, m_serverFronts);
    return std::make_shared<AccountService>(url, m_serverFronts, m_clock);
}

void AccountProvider::installServerUrl(const QString &url)
{
    m_serverUrl = url;
    m_service = makeService(url);
}

void AccountProvider::_publishControlPlaneUrls()
{
    const QString url = m_serverUrl.value_or(QString()).trimmed();
    // Without a main address the list is cleared, fronts included. Otherwise the main address
    // comes first and the fronts follow.
    if (url.isEmpty()) {
        TunnelConfig::setControlPlaneUrls({});
        return;
    }
    TunnelConfig::setControlPlaneUrls(QStringList{url} + m_serverFronts);
}

QCoro::Task<void> AccountProvider::load()
{
    m_serverUrl = m_prefs.string(AccountKeys::serverUrl());
    const QString defaultUrl = m_defaultServerUrl.trimmed();
    const QString stored = m_serverUrl.value_or(QString()).trimmed();
    // The trimmed texts decide. Stored "A" with default "B" is a change and causes a wipe; nothing
    // stored, or "B" with stray spaces, only has the default written; an empty default leaves the
    // stored address in use.
    const bool otherContour = !stored.isEmpty() && !defaultUrl.isEmpty() && stored != defaultUrl;
    if (!defaultUrl.isEmpty() && m_serverUrl != defaultUrl) {
        m_serverUrl = defaultUrl;
        (void)m_prefs.setString(AccountKeys::serverUrl(), defaultUrl);
    }
    if (otherContour) {
        clientLog(QStringLiteral("contour changed to ") + defaultUrl +
                  QStringLiteral(" — wiping prior control-plane session, me-cache and config "
                                 "cache (tavrin-nq9mq)"));
        // The wipe has to finish before the stored session is read below, or the credentials of
        // the previous server would be loaded and used with the new one.
        co_await _clearSessionLocal();
    }
    installServerUrl(m_serverUrl.value_or(QString()));
    _publishControlPlaneUrls();

    bool fromSecureStore = false;
    std::optional<Session> stored_session = co_await _readStoredSession(&fromSecureStore);
    if (stored_session) {
        m_session = std::move(stored_session);
        m_sessionReadFromSecureStore = fromSecureStore;
    }

    if (const auto cached = storedObject(m_prefs, AccountKeys::meCache())) {
        // A cached record that cannot be read is treated as absent, so a damaged cache does not
        // stop the load.
        try {
            m_me = MeResponse::fromJson(*cached);
        } catch (const std::exception &) {
            m_me.reset();
        }
    }

    co_await restoreConfigCache();

    // The automatic choice stands unless a stored selection can be read completely.
    m_locationSelection = LocationSelection::automatic();
    if (const auto stored = storedObject(m_prefs, AccountKeys::locationSelection())) {
        try {
            m_locationSelection = LocationSelection::fromJson(*stored);
        } catch (const std::exception &) {
            m_locationSelection = LocationSelection::automatic();
        }
    }
    m_autoRoutingPref = AutoRoutingPref::defaultFilter();
    if (const auto stored = storedObject(m_prefs, AccountKeys::autoRoutingPref())) {
        try {
            m_autoRoutingPref = AutoRoutingPref::fromJson(*stored);
        } catch (const std::exception &) {
            m_autoRoutingPref = AutoRoutingPref::defaultFilter();
        }
    }

    // Set before the notification, so that listeners reacting to it already see the load as
    // finished.
    m_loaded = true;
    notify();

    // Both fetches need a session and a service. They are detached, so load() ends without waiting
    // for the network.
    if (m_session && m_service) {
        startDetached(_pullMe(), QStringLiteral("account record pull"));
        prefetchLocations(false);
    }
}

void AccountProvider::prefetchLocations(bool force)
{
    // The provider is passed as a parameter and not captured: parameters are copied into the
    // coroutine's frame, while captures would die with the lambda when this method returns.
    // Failures are dropped because this is only a fetch ahead of need.
    auto locations = [](AccountProvider *self, bool fresh) -> QCoro::Task<void> {
        try {
            co_await self->ensureLocations(fresh);
        } catch (...) {
        }
    };
    startDetached(locations(this, force), QStringLiteral("location fetch"));
}

QCoro::Task<void> AccountProvider::setServerUrl(QString url)
{
    const QString trimmed = url.trimmed();
    if (const auto problem = serverUrlProblem(trimmed))
        throw std::invalid_argument(problem->toStdString());
    // Setting the current address again returns early and so keeps the session.
    if (m_serverUrl && *m_serverUrl == trimmed)
        co_return;
    // The old session is cleared before the new service exists, so that the two are not used
    // together.
    co_await _clearSessionLocal();
    installServerUrl(trimmed);
    (void)m_prefs.setString(AccountKeys::serverUrl(), trimmed);
    _publishControlPlaneUrls();
    notify();
}
