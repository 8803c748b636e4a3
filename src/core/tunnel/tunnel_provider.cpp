#include "tunnel/tunnel_provider.h"

#include "account/device_id_service.h"
#include "lock/lock_provider.h"
#include "native/stats_frame_stream.h"
#include "native/tavrin_bridge.h"
#include "platform/name_resolver_system.h"
#include "platform/preference_store.h"
#include "platform/secure_store.h"
#include "routing/latency_store.h"
#include "routing/split_tunnel_provider.h"
#include "system/client_log.h"
#include "system/system_event_service.h"
#include "tunnel/auto_connect_decision.h"
#include "tunnel/connection_test_result.h"
#include "tunnel/host_platform.h"
#include "tunnel/platform_sync.h"
#include "util/async.h"
#include "util/with_timeout.h"

#include <algorithm>
#include <stdexcept>

namespace {
const QString kDesktopVpn = QStringLiteral("desktop_vpn");
const QString kKillSwitch = QStringLiteral("kill_switch");
const QString kFingerprintOverride = QStringLiteral("tls_fingerprint_override");
const QString kDisableIPv6 = QStringLiteral("disable_ipv6");
const QString kSystemKillSwitch = QStringLiteral("system_kill_switch");
const QString kDnsUpstream = QStringLiteral("dns_upstream");
const QString kAutostart = QStringLiteral("autostart");
const QString kActiveIndex = QStringLiteral("active_config_index");
const QString kFavorites = QStringLiteral("favorite_configs");
const QString kManagedKeys = QStringLiteral("managed_config_keys");
const QString kPinnedServer = QStringLiteral("pinned_server");
const QString kAutoConnect = QStringLiteral("auto_connect");
const QString kSavedConfigs = QStringLiteral("saved_configs");
const QString kDefaultDns = QStringLiteral("1.1.1.1:53");

// Keys of the single configuration that installations before saved configurations kept.
const QString kLegacyServer = QStringLiteral("server");
const QStringList kLegacyKeys{QStringLiteral("server"),
                              QStringLiteral("sni"),
                              QStringLiteral("fingerprint"),
                              QStringLiteral("user_id"),
                              QStringLiteral("psk"),
                              QStringLiteral("listen"),
                              QStringLiteral("traffic_profile"),
                              QStringLiteral("rotation_threshold_kb")};

void log(const QString &line)
{
    clientLog(QStringLiteral("[tunnel_provider] ") + line);
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QSet<QString> toSet(const QStringList &list)
{
    return QSet<QString>(list.cbegin(), list.cend());
}

NameResolver &systemResolver()
{
    static SystemNameResolver resolver;
    return resolver;
}
} // namespace

TunnelProvider::TunnelProvider(PreferenceStore &preferences, SecureStore &secrets,
                               TunnelProviderSeams seams, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_secrets(secrets)
    , m_clock(seams.clock ? *seams.clock : Clock::system())
    , m_resolver(seams.resolver ? seams.resolver : &systemResolver())
    , m_latencyStore(seams.latencyStore ? seams.latencyStore : &LatencyStore::instance())
    , m_deviceIds(seams.deviceIds)
    , m_lifecycle(seams.lifecycle)
    , m_connectivityHost(seams.connectivityHost)
    , m_reapplyPolicyOverrides(std::move(seams.reapplyPolicyOverrides))
    , m_timings(seams.timings)
{
    m_connectivityTimer.setInterval(m_timings.connectivityInterval);
    QObject::connect(&m_connectivityTimer, &QTimer::timeout, this, [this] {
        startDetached(checkConnectivity(m_monitorGeneration),
                      QStringLiteral("[tunnel_provider] connectivity check"));
    });
    m_autoConnectWatchdog.setSingleShot(true);
    m_autoConnectWatchdog.setInterval(m_timings.autoConnectWatchdog);
    QObject::connect(&m_autoConnectWatchdog, &QTimer::timeout, this, [this] {
        if (!m_autoConnectArmed)
            return;
        log(QStringLiteral("auto-connect: armed 30s ago and never answered — no config was "
                           "applied, so no tunnel will be started (state=") +
            tunnelStateName(m_state) + QStringLiteral(", hasConfig=") + boolText(hasSelection()) +
            u')');
    });
}

TunnelProvider::~TunnelProvider()
{
    dispose();
}

void TunnelProvider::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    if (m_lifecycle)
        m_lifecycle->disconnect(this);
    cancelStatsStream();
    QObject::disconnect(m_systemEvents);
    m_autoConnectWatchdog.stop();
    stopConnectivityMonitor();
}

// ---------------------------------------------------------------- reading

bool TunnelProvider::hasSelection() const
{
    return m_activeIndex >= 0 && m_activeIndex < qint64(m_configs.size());
}

std::optional<TunnelConfig> TunnelProvider::activeConfig() const
{
    if (!hasSelection())
        return std::nullopt;
    return m_configs[size_t(m_activeIndex)].config;
}

QList<TunnelConfig> TunnelProvider::configs() const
{
    QList<TunnelConfig> out;
    out.reserve(qsizetype(m_configs.size()));
    for (const Entry &e : m_configs)
        out.append(e.config);
    return out;
}

QString TunnelProvider::configLabel(const TunnelConfig &config)
{
    return config.server().section(u':', 0, 0);
}

bool TunnelProvider::latencyProbesBlocked() const
{
    return m_state == TunnelState::connected || m_state == TunnelState::connecting;
}

bool TunnelProvider::killSwitchUnarmed() const
{
    return m_stats && m_stats->killSwitch && !m_stats->killSwitchArmed;
}

bool TunnelProvider::useDesktopVpn() const
{
    return HostPlatform::instance().useDesktopVpn();
}

bool TunnelProvider::useMobileVpn()
{
    return HostPlatform::useMobileVpn;
}

// ---------------------------------------------------------------- storage helpers

TunnelProvider::Entry TunnelProvider::makeEntry(TunnelConfig config)
{
    return Entry{m_nextId++, std::move(config)};
}

int TunnelProvider::indexOfId(quint64 id) const
{
    for (size_t i = 0; i < m_configs.size(); ++i) {
        if (m_configs[i].id == id)
            return int(i);
    }
    return -1;
}

QCoro::Task<void> TunnelProvider::persist()
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const Entry &e : m_configs)
        list.push_back(e.config.toMap());
    const qint64 index = m_activeIndex;
    const std::optional<QString> error =
        co_await m_secrets.write(kSavedConfigs, QString::fromStdString(list.dump()));
    if (error)
        throw std::runtime_error("could not save the configurations: " + error->toStdString());
    m_preferences.setValueOrThrow(kActiveIndex, index);
}

// ---------------------------------------------------------------- loading

QCoro::Task<void> TunnelProvider::loadSavedConfigs()
{
    const SecretRead secure = co_await m_secrets.read(kSavedConfigs);
    if (!secure.ok()) {
        // Without a readable store the list stays empty for this run; nothing is migrated over it.
        log(QStringLiteral("saved configurations unreadable: ") + *secure.error);
        throw std::runtime_error("saved configurations unreadable");
    }
    std::optional<QString> text = secure.value;
    if (!text) {
        const std::optional<QString> older = m_preferences.string(kSavedConfigs);
        if (older) {
            // Moved into the secure store; the plain copy goes only once that write succeeded.
            const std::optional<QString> error = co_await m_secrets.write(kSavedConfigs, *older);
            if (error)
                log(QStringLiteral("could not move saved configurations to the secure store: ") +
                    *error);
            else if (!m_preferences.remove(kSavedConfigs))
                log(QStringLiteral("could not remove the old copy of the saved configurations"));
            text = older;
        }
    }
    if (!text)
        co_return;

    nlohmann::ordered_json list;
    try {
        list = nlohmann::ordered_json::parse(text->toStdString());
    } catch (const std::exception &e) {
        log(QStringLiteral("saved configurations undecodable: ") + QString::fromUtf8(e.what()));
        co_return;
    }
    if (!list.is_array()) {
        log(QStringLiteral("saved configurations undecodable: not a list"));
        co_return;
    }
    int position = 0;
    for (const auto &element : list) {
        try {
            if (!element.is_object())
                throw std::runtime_error("not an object");
            m_configs.push_back(makeEntry(TunnelConfig::fromMap(element)));
        } catch (const std::exception &e) {
            log(QStringLiteral("saved configuration ") + QString::number(position) +
                QStringLiteral(" skipped: ") + QString::fromUtf8(e.what()));
        }
        ++position;
    }
}

QCoro::Task<void> TunnelProvider::migrateLegacyConfig()
{
    const QString server = m_preferences.string(kLegacyServer).value_or(QString());
    if (!m_configs.empty() || server.isEmpty())
        co_return;
    const auto text = [this](const QString &key, const QString &fallback) {
        const auto v = m_preferences.string(key);
        return v && !v->isEmpty() ? *v : fallback;
    };
    TunnelConfig::Fields fields;
    fields.server = server;
    fields.transport = QStringLiteral("tls");
    fields.sni = text(QStringLiteral("sni"), TunnelConfig::defaultSni.toString());
    fields.fingerprint = text(QStringLiteral("fingerprint"), QStringLiteral("chrome"));
    fields.userId = m_preferences.string(QStringLiteral("user_id")).value_or(QString());
    fields.psk = m_preferences.string(QStringLiteral("psk")).value_or(QString());
    fields.listen = text(QStringLiteral("listen"), QStringLiteral("127.0.0.1:1080"));
    fields.rotationThresholdKb =
        int(m_preferences.integer(QStringLiteral("rotation_threshold_kb")).value_or(64));
    fields.trafficProfile = text(QStringLiteral("traffic_profile"), QStringLiteral("browsing"));
    m_configs.push_back(makeEntry(TunnelConfig(std::move(fields))));
    co_await persist();
    // The pre-shared key and user id must not stay in the plain store once the secure copy exists.
    for (const QString &key : kLegacyKeys) {
        if (!m_preferences.remove(key))
            log(QStringLiteral("could not remove the legacy key ") + key);
    }
}

QCoro::Task<void> TunnelProvider::refreshAutostart()
{
    m_autostart = TavrinBridge::isAutostartInstalled();
    notify();
    co_return;
}

QCoro::Task<void> TunnelProvider::loadConfig()
{
    m_desktopVpnEnabled = m_preferences.boolean(kDesktopVpn).value_or(true);
    m_killSwitch = m_preferences.boolean(kKillSwitch).value_or(false);
    m_tlsFingerprintOverride = m_preferences.string(kFingerprintOverride).value_or(QString());
    m_disableIPv6 = m_preferences.boolean(kDisableIPv6).value_or(true);
    m_systemKillSwitch = m_preferences.boolean(kSystemKillSwitch).value_or(false);
    const std::optional<QString> storedDns = m_preferences.string(kDnsUpstream);
    m_dnsUpstream = storedDns.value_or(kDefaultDns);

    m_autostart = m_preferences.boolean(kAutostart).value_or(false);
    startDetached(refreshAutostart(), QStringLiteral("[tunnel_provider] autostart refresh"));

    bool readable = true;
    try {
        co_await loadSavedConfigs();
    } catch (...) {
        readable = false;
    }

    m_favorites = toSet(m_preferences.stringList(kFavorites).value_or(QStringList{}));
    m_managedKeys = toSet(m_preferences.stringList(kManagedKeys).value_or(QStringList{}));

    if (readable) {
        try {
            co_await migrateLegacyConfig();
        } catch (const std::exception &e) {
            log(QStringLiteral("legacy configuration migration failed: ") +
                QString::fromUtf8(e.what()));
        }
    }

    const std::optional<qint64> storedIndex = m_preferences.integer(kActiveIndex);
    const qint64 count = qint64(m_configs.size());
    if (!storedIndex)
        m_activeIndex = count > 0 ? 0 : -1;
    else if (*storedIndex >= count)
        m_activeIndex = count > 0 ? 0 : -1;
    else
        m_activeIndex = *storedIndex; // a stored -1 means "none selected"

    m_autoConnect = m_preferences.boolean(kAutoConnect).value_or(false);
    m_pinnedServer = m_preferences.string(kPinnedServer);

    if (!storedDns) {
        QString fromConfig;
        if (hasSelection())
            fromConfig = m_configs[size_t(m_activeIndex)].config.dnsUpstream();
        else if (!m_configs.empty())
            fromConfig = m_configs.front().config.dnsUpstream();
        if (!fromConfig.isEmpty() && fromConfig != kDefaultDns) {
            m_dnsUpstream = fromConfig;
            m_preferences.setValueOrThrow(kDnsUpstream, fromConfig);
        }
    }

    sortByFavorites();
    notify();

    if (m_lifecycle) {
        QObject::connect(m_lifecycle, &AppLifecycle::stateChanged, this,
                         &TunnelProvider::onLifecycle, Qt::UniqueConnection);
    }

    co_await reconcileWithPlatform();

    QTimer::singleShot(m_timings.firstSweepDelay, this, [this] {
        startDetached(
            [](TunnelProvider *self) -> QCoro::Task<void> {
                try {
                    co_await self->pingAllServers();
                } catch (...) {
                }
            }(this),
            QStringLiteral("[tunnel_provider] first latency sweep"));
    });

    m_autoConnectArmed = m_autoConnect;
    log(QStringLiteral("auto-connect: armed=") + boolText(m_autoConnectArmed) +
        QStringLiteral(" (setting=") + boolText(m_autoConnect) + QStringLiteral(", configs=") +
        QString::number(m_configs.size()) + QStringLiteral(", active=") +
        boolText(m_activeIndex >= 0) + u')');
    if (m_autoConnectArmed)
        watchArmedAutoConnect();
}

// ---------------------------------------------------------------- configurations

void TunnelProvider::sortByFavorites()
{
    if (m_configs.empty())
        return;
    const std::optional<quint64> selected =
        hasSelection() ? std::optional(m_configs[size_t(m_activeIndex)].id) : std::nullopt;
    QMap<quint64, qint64> latencyById;
    for (auto it = m_latencies.cbegin(); it != m_latencies.cend(); ++it) {
        if (it.key() >= 0 && it.key() < int(m_configs.size()))
            latencyById.insert(m_configs[size_t(it.key())].id, it.value());
    }
    std::stable_partition(m_configs.begin(), m_configs.end(), [this](const Entry &e) {
        return m_favorites.contains(e.config.server());
    });
    if (selected)
        m_activeIndex = indexOfId(*selected);
    m_latencies.clear();
    for (auto it = latencyById.cbegin(); it != latencyById.cend(); ++it)
        m_latencies.insert(indexOfId(it.key()), it.value());
}

QCoro::Task<void> TunnelProvider::addConfig(TunnelConfig config)
{
    m_configs.push_back(makeEntry(std::move(config)));
    if (m_activeIndex < 0)
        m_activeIndex = 0;
    co_await persist();
    notify();
}

QCoro::Task<void> TunnelProvider::selectConfig(qint64 index)
{
    if (index < 0 || index >= qint64(m_configs.size()))
        co_return;
    m_activeIndex = index;
    m_preferences.setValueOrThrow(kActiveIndex, index);
    notify();
}

QCoro::Task<void> TunnelProvider::pinServer(QString server)
{
    if (m_pinnedServer == server)
        co_return;
    m_pinnedServer = server;
    m_preferences.setValueOrThrow(kPinnedServer, server);
    notify();
}

QCoro::Task<void> TunnelProvider::clearServerPin()
{
    if (!m_pinnedServer)
        co_return;
    m_pinnedServer.reset();
    m_preferences.removeOrThrow(kPinnedServer);
    notify();
}

QCoro::Task<void> TunnelProvider::syncManagedConfigs(QList<TunnelConfig> served)
{
    QSet<QString> servedKeys;
    for (const TunnelConfig &c : served)
        servedKeys.insert(c.server());

    QHash<QString, qint64> latencyByServer;
    for (auto it = m_latencies.cbegin(); it != m_latencies.cend(); ++it) {
        if (it.key() >= 0 && it.key() < int(m_configs.size()))
            latencyByServer.insert(m_configs[size_t(it.key())].config.server(), it.value());
    }
    const std::optional<QString> selectedServer =
        hasSelection() ? std::optional(m_configs[size_t(m_activeIndex)].config.server())
                       : std::nullopt;

    std::erase_if(m_configs, [&](const Entry &e) {
        return m_managedKeys.contains(e.config.server()) && !servedKeys.contains(e.config.server());
    });
    for (const TunnelConfig &c : served) {
        auto same = std::find_if(m_configs.begin(), m_configs.end(),
                                 [&](const Entry &e) { return e.config.server() == c.server(); });
        if (same != m_configs.end())
            same->config = c;
        else
            m_configs.push_back(makeEntry(c));
    }
    m_managedKeys = servedKeys;

    if (m_configs.empty()) {
        m_activeIndex = -1;
    } else if (selectedServer) {
        m_activeIndex = 0;
        for (size_t i = 0; i < m_configs.size(); ++i) {
            if (m_configs[i].config.server() == *selectedServer) {
                m_activeIndex = qint64(i);
                break;
            }
        }
    } else if (m_activeIndex < 0) {
        m_activeIndex = 0;
    }

    m_latencies.clear();
    for (size_t i = 0; i < m_configs.size(); ++i) {
        const auto it = latencyByServer.constFind(m_configs[i].config.server());
        if (it != latencyByServer.constEnd())
            m_latencies.insert(int(i), *it);
    }
    sortByFavorites();

    QStringList keys(m_managedKeys.cbegin(), m_managedKeys.cend());
    keys.sort();
    m_preferences.setValueOrThrow(kManagedKeys, keys);
    co_await persist();
    notify();

    startDetached(pingAllServers(), QStringLiteral("[tunnel_provider] latency sweep"));
}

QCoro::Task<void> TunnelProvider::resetAccountState()
{
    m_configs.clear();
    m_favorites.clear();
    m_managedKeys.clear();
    m_latencies.clear();
    m_activeIndex = -1;
    const std::optional<QString> error = co_await m_secrets.remove(kSavedConfigs);
    if (error)
        throw std::runtime_error("could not remove the saved configurations: " +
                                 error->toStdString());
    m_preferences.removeOrThrow(kSavedConfigs);
    m_preferences.removeOrThrow(kActiveIndex);
    m_preferences.removeOrThrow(kFavorites);
    m_preferences.removeOrThrow(kManagedKeys);
    notify();
}

// ---------------------------------------------------------------- settings

QCoro::Task<void> TunnelProvider::setKillSwitch(bool on)
{
    m_killSwitch = on;
    notify();
    m_preferences.setValueOrThrow(kKillSwitch, on);
    if (m_state == TunnelState::connected)
        (void)co_await TavrinBridge::setKillSwitch(on);
}

QCoro::Task<void> TunnelProvider::setSystemKillSwitch(bool on)
{
    m_systemKillSwitch = on;
    notify();
    m_preferences.setValueOrThrow(kSystemKillSwitch, on);
    co_return;
}

QCoro::Task<void> TunnelProvider::setDisableIPv6(bool on)
{
    m_disableIPv6 = on;
    notify();
    m_preferences.setValueOrThrow(kDisableIPv6, on);
    co_return;
}

QCoro::Task<void> TunnelProvider::setDnsUpstream(QString hostPort)
{
    m_dnsUpstream = hostPort;
    notify();
    m_preferences.setValueOrThrow(kDnsUpstream, hostPort);
    if (m_state == TunnelState::connected)
        (void)co_await TavrinBridge::setDnsUpstream(hostPort);
}

QCoro::Task<void> TunnelProvider::setTlsFingerprintOverride(QString name)
{
    m_tlsFingerprintOverride = name;
    notify();
    if (name.isEmpty())
        m_preferences.removeOrThrow(kFingerprintOverride);
    else
        m_preferences.setValueOrThrow(kFingerprintOverride, name);
    co_return;
}

QCoro::Task<void> TunnelProvider::setAutoConnect(bool on)
{
    m_autoConnect = on;
    notify();
    m_preferences.setValueOrThrow(kAutoConnect, on);
    co_return;
}

void TunnelProvider::setDesktopVpnEnabled(bool on)
{
    m_desktopVpnEnabled = on;
    notify();
    if (!m_preferences.setBool(kDesktopVpn, on))
        log(QStringLiteral("could not store desktop_vpn"));
}

QCoro::Task<void> TunnelProvider::setAutostart(bool on)
{
    const bool previous = m_autostart;
    m_autostart = on;
    notify();
    std::optional<QString> error;
    if (on)
        error = co_await TavrinBridge::installAutostart();
    else
        error = co_await TavrinBridge::uninstallAutostart();
    if (!error) {
        m_preferences.setValueOrThrow(kAutostart, on);
        co_return;
    }
    m_autostart = previous;
    m_lastError = *error;
    notify();
}

void TunnelProvider::setBiometricConnectReason(const QString &text)
{
    if (!text.isEmpty())
        m_biometricConnectReason = text;
}

void TunnelProvider::setVpnNotificationTexts(const QMap<QString, QString> &)
{
    // Desktop hosts show no tunnel notification.
}

// ---------------------------------------------------------------- connect and disconnect

QCoro::Task<void> TunnelProvider::connect(std::optional<SplitTunnelRules> splitRules)
{
    // Handed on as a shared pointer: g++ 12 corrupts std::optional parameters of coroutines.
    RulesPtr rules = splitRules ? std::make_shared<const SplitTunnelRules>(*splitRules) : nullptr;
    return connectWith(std::move(rules));
}

QCoro::Task<void> TunnelProvider::connectWith(RulesPtr splitRules)
{
    if (!m_connect.inFlight())
        co_await m_disconnect.waitIdle();
    co_await m_connect.run([this, splitRules] { return doConnect(splitRules); });
}

QCoro::Task<void> TunnelProvider::disconnect()
{
    if (!m_disconnect.inFlight())
        co_await m_connect.waitIdle();
    co_await m_disconnect.run([this] { return doDisconnect(); });
}

QCoro::Task<void> TunnelProvider::toggle()
{
    if (m_state == TunnelState::connected || m_state == TunnelState::connecting)
        co_await disconnect();
    else
        co_await connect();
}

void TunnelProvider::enterError(const QString &message, bool watchForRecovery)
{
    m_state = TunnelState::error;
    m_lastError = message;
    notify();
    if (watchForRecovery) {
        startStatsStream();
        startConnectivityMonitor();
    }
}

QCoro::Task<void> TunnelProvider::applyPolicyOverrides()
{
    if (!m_reapplyPolicyOverrides)
        co_return;
    try {
        const int count = co_await m_reapplyPolicyOverrides();
        if (count > 0)
            log(QStringLiteral("re-applied ") + QString::number(count) +
                QStringLiteral(" device policy override(s)"));
    } catch (...) {
        log(QStringLiteral("policy override re-apply failed: ") +
            describeException(std::current_exception()));
    }
}

QCoro::Task<void> TunnelProvider::doConnect(RulesPtr splitRules)
{
    if (!hasSelection()) {
        enterError(QStringLiteral("No server selected"), false);
        co_return;
    }
    if (m_state == TunnelState::connecting || m_state == TunnelState::connected ||
        m_state == TunnelState::disconnecting) {
        log(QStringLiteral("connect ignored — state is TunnelState.") + tunnelStateName(m_state));
        co_return;
    }
    cancelStatsStream();

    co_await resolveDialTarget();
    if (!hasSelection()) {
        enterError(QStringLiteral("No server selected"), false);
        co_return;
    }

    m_state = TunnelState::connecting;
    m_connectStartedAt = m_clock.now();
    m_lastError.reset();
    m_connectedSince.reset();
    notify();

    if (m_lock && m_lock->requireBiometricOnConnect()) {
        const bool confirmed = co_await m_lock->authenticateForConnect(m_biometricConnectReason);
        if (!confirmed) {
            enterError(QStringLiteral("biometric_required_canceled"), false);
            co_return;
        }
    }
    // The selection may have moved while the prompt was open; dial what is selected now.
    if (!hasSelection()) {
        enterError(QStringLiteral("No server selected"), false);
        co_return;
    }
    const TunnelConfig selected = m_configs[size_t(m_activeIndex)].config;

    std::optional<SplitTunnelRules> rules;
    if (splitRules)
        rules = *splitRules;
    else if (m_splitTunnel)
        rules = m_splitTunnel->rules();

    std::vector<nlohmann::ordered_json> strategies = selected.strategies();
    if (m_latencyStore->hasMeasurements())
        strategies = m_latencyStore->ordered(strategies);

    QString tokenDeviceId;
    if (!selected.tokenServerId().isEmpty()) {
        DeviceIdService &ids = m_deviceIds ? *m_deviceIds : DeviceIdService::instance();
        const DeviceIdentity identity = co_await ids.get();
        tokenDeviceId = identity.deviceId;
    }

    TunnelConfig::Changes changes;
    changes.disableIPv6 = m_disableIPv6;
    changes.dnsUpstream = m_dnsUpstream;
    changes.killSwitch = m_killSwitch;
    if (rules) {
        changes.splitTunnelCidrs = rules->excludedIPs;
        changes.splitTunnelDomains = rules->excludedDomains;
        changes.splitTunnelMode = rules->mode;
    }
    changes.strategies = std::move(strategies);
    changes.systemKillSwitch = m_systemKillSwitch;
    changes.tlsFingerprintOverride = m_tlsFingerprintOverride;
    changes.tokenDeviceId = tokenDeviceId;
    const TunnelConfig effective = selected.copyWith(changes);
    // What was dialled, for the error report: the saved server and SNI of this attempt.
    const QString dialledServer = selected.server();
    const QString dialledSni = selected.sni();

    const bool desktop = m_desktopVpnEnabled;
    std::optional<QString> failure;
    try {
        // No conditional expression around the calls: g++ 12 mishandles coroutine arguments there.
        std::optional<std::optional<QString>> result;
        if (desktop)
            result = co_await withTimeout(TavrinBridge::startDesktopVPN(effective),
                                          m_timings.startLimit);
        else
            result =
                co_await withTimeout(TavrinBridge::startTunnel(effective), m_timings.startLimit);
        if (!result)
            failure = desktop ? QStringLiteral("TIMEOUT: startDesktopVPN did not return in 20s")
                              : QStringLiteral("TIMEOUT: startTunnel did not return in 20s");
        else
            failure = *result;
    } catch (...) {
        failure = QStringLiteral("EXCEPTION: ") + describeException(std::current_exception());
    }

    if (!failure) {
        log(QStringLiteral("connected OK, starting stats stream"));
        startDetached(applyPolicyOverrides(), QStringLiteral("[tunnel_provider] policy re-apply"));
        if (m_state == TunnelState::disconnecting || m_state == TunnelState::disconnected) {
            log(QStringLiteral("connect won — but disconnect raced ahead; honouring it"));
            // The core has just started a tunnel nobody shows; stop it so the two agree.
            try {
                (void)co_await TavrinBridge::stopTunnel();
            } catch (...) {
                log(QStringLiteral("stopping the overtaken tunnel failed: ") +
                    describeException(std::current_exception()));
            }
            co_return;
        }
        m_state = TunnelState::connected;
        if (!m_connectedSince)
            m_connectedSince = m_clock.now();
        notify();
        startConnectivityMonitor();
        try {
            (void)co_await TavrinBridge::setKillSwitch(m_killSwitch);
        } catch (...) {
            // The tunnel is up; a failed push must not leave it without its statistics.
            log(QStringLiteral("kill-switch push failed: ") +
                describeException(std::current_exception()));
        }
        if (m_state == TunnelState::connected)
            startStatsStream();
        co_return;
    }

    log(QStringLiteral("ERROR: ") + *failure);
    enterError(*failure);
    if (m_onConnectError)
        m_onConnectError(*failure, dialledServer, dialledSni);
}

QCoro::Task<void> TunnelProvider::doDisconnect()
{
    if (m_state == TunnelState::disconnected)
        co_return;
    m_state = TunnelState::disconnecting;
    notify();
    cancelStatsStream();
    stopConnectivityMonitor();
    try {
        (void)co_await TavrinBridge::stopTunnel();
    } catch (...) {
        // Whether the core still runs the tunnel is unknown: show the failure and let the
        // statistics tell if it is still up.
        const QString error = describeException(std::current_exception());
        log(QStringLiteral("stopTunnel failed: ") + error);
        m_stats.reset();
        m_connectedSince.reset();
        enterError(QStringLiteral("stopTunnel failed: ") + error);
        throw;
    }
    m_state = TunnelState::disconnected;
    m_stats.reset();
    m_connectedSince.reset();
    notify();
}

QCoro::Task<void> TunnelProvider::resolveDialTarget()
{
    if (m_configs.empty())
        co_return;
    if (m_pinnedServer) {
        const QString pin = *m_pinnedServer;
        for (size_t i = 0; i < m_configs.size(); ++i) {
            if (m_configs[i].config.server() == pin) {
                if (m_activeIndex != qint64(i))
                    co_await selectConfig(qint64(i));
                co_return;
            }
        }
        log(QStringLiteral("pinned server ") + pin +
            QStringLiteral(" no longer exists — clearing pin, falling back to auto"));
        co_await clearServerPin();
    }
    const int pick = autoPickIndex();
    if (pick < 0) {
        if (!hasSelection()) {
            log(QStringLiteral("auto node selection has no measurements and no active node — "
                               "defaulting to index 0 (") +
                m_configs.front().config.server() + u')');
            co_await selectConfig(0);
        } else {
            log(QStringLiteral("auto node selection has no measurements — dialling index ") +
                QString::number(m_activeIndex) + QStringLiteral(" and probing in background"));
        }
        startDetached(pingAllServers(), QStringLiteral("[tunnel_provider] latency sweep"));
        co_return;
    }
    if (pick != m_activeIndex) {
        log(QStringLiteral("auto-picked node index ") + QString::number(pick) +
            QStringLiteral(" (") + m_configs[size_t(pick)].config.server() + QStringLiteral(", ") +
            QString::number(m_latencies.value(pick)) + QStringLiteral("ms) over ") +
            QString::number(m_activeIndex));
        co_await selectConfig(pick);
    }
}

// ---------------------------------------------------------------- statistics

void TunnelProvider::cancelStatsStream()
{
    if (m_statsStream) {
        m_statsStream->disconnect(this);
        m_statsStream->deleteLater();
    }
    m_statsStream = nullptr;
}

void TunnelProvider::startStatsStream()
{
    cancelStatsStream();
    m_emptyFrames = 0;
    m_statsStream = TavrinBridge::statsFrames(this, m_timings.statsInterval);
    QObject::connect(m_statsStream, &StatsFrameStream::frame, this, &TunnelProvider::onStatsFrame);
}

void TunnelProvider::onStatsFrame(const std::optional<TunnelStats> &frame)
{
    if (!frame) {
        ++m_emptyFrames;
        if (m_state == TunnelState::connected && m_emptyFrames >= 3) {
            m_emptyFrames = 0;
            startDetached(reconcileWithPlatform(), QStringLiteral("[tunnel_provider] reconcile"));
        }
        return;
    }
    m_emptyFrames = 0;
    m_stats = frame;
    log(QStringLiteral("stats: connected=") + boolText(frame->connected) +
        QStringLiteral(" state=") + frame->connState + QStringLiteral(" up=") +
        QString::number(frame->bytesUp) + QStringLiteral(" down=") +
        QString::number(frame->bytesDown));
    const TunnelState previous = m_state;
    m_state = tunnelStateFromStats(previous, *frame);
    if (m_state == TunnelState::connected && !m_connectedSince)
        m_connectedSince = m_clock.now();
    if (previous == TunnelState::error && m_state != TunnelState::error) {
        log(QStringLiteral("error cleared — core reports ") + frame->connState);
        m_lastError.reset();
    }
    notify();
}

TunnelState TunnelProvider::tunnelStateFromStats(TunnelState state, const TunnelStats &frame)
{
    if (!frame.connected)
        return state;
    if (frame.connState == u"reconnecting")
        return TunnelState::connecting;
    return TunnelState::connected;
}

// ---------------------------------------------------------------- connectivity monitor

void TunnelProvider::startConnectivityMonitor()
{
    stopConnectivityMonitor();
    m_networkLost = false;
    if (m_disposed)
        return;
    m_connectivityTimer.start();
}

void TunnelProvider::stopConnectivityMonitor()
{
    m_connectivityTimer.stop();
    // A lookup still running belongs to the stopped monitor; its answer is dropped.
    ++m_monitorGeneration;
}

QCoro::Task<void> TunnelProvider::checkConnectivity(quint64 generation)
{
    const bool online = co_await m_resolver->resolves(m_connectivityHost);
    if (generation != m_monitorGeneration)
        co_return;
    if (!online) {
        m_networkLost = true;
        co_return;
    }
    if (!m_networkLost)
        co_return;
    m_networkLost = false;
    if (m_autoConnect && m_state != TunnelState::connected && m_state != TunnelState::connecting) {
        log(QStringLiteral("Network recovered, reconnecting..."));
        startDetached(connect(), QStringLiteral("[tunnel_provider] reconnect"));
    }
}

// ---------------------------------------------------------------- reconciliation

QCoro::Task<void> TunnelProvider::reconcileWithPlatform()
{
    if (m_connect.inFlight() || m_disconnect.inFlight())
        co_return;
    try {
        const QString word = TavrinBridge::getConnectionState();
        switch (platformSyncAction(word, m_state)) {
        case PlatformSync::none:
            break;
        case PlatformSync::adopt:
            log(QStringLiteral("adopting an already-running tunnel"));
            m_state = TunnelState::connected;
            if (!m_connectedSince)
                m_connectedSince = m_clock.now();
            m_lastError.reset();
            notify();
            startStatsStream();
            break;
        case PlatformSync::release:
            log(QStringLiteral("releasing a tunnel the platform no longer has — stopped from "
                               "outside the app or gone with the core that carried it"));
            cancelStatsStream();
            m_stats.reset();
            m_connectedSince.reset();
            m_state = TunnelState::disconnected;
            stopConnectivityMonitor();
            notify();
            break;
        }
    } catch (...) {
        log(QStringLiteral("reconcileWithPlatform failed: ") +
            describeException(std::current_exception()));
    }
    co_return;
}

void TunnelProvider::onLifecycle(AppLifecycleState state)
{
    if (state == AppLifecycleState::resumed)
        startDetached(reconcileWithPlatform(), QStringLiteral("[tunnel_provider] reconcile"));
}

// ---------------------------------------------------------------- system events and wake

bool TunnelProvider::foregroundShouldRecover(bool connectInFlight,
                                             const std::optional<QDateTime> &connectStartedAt,
                                             const QDateTime &now, TunnelState state,
                                             std::chrono::milliseconds after)
{
    return !connectInFlight && state == TunnelState::connecting && connectStartedAt &&
           connectStartedAt->msecsTo(now) >= after.count();
}

void TunnelProvider::bindSystemEvents(SystemEventService &service)
{
    QObject::disconnect(m_systemEvents);
    m_systemEvents = QObject::connect(&service, &SystemEventService::event, this,
                                      &TunnelProvider::onSystemEvent);
}

void TunnelProvider::onSystemEvent(SystemEvent event)
{
    switch (event) {
    case SystemEvent::wake:
        startDetached(handleWake(QStringLiteral("wake")), QStringLiteral("[tunnel_provider] wake"));
        break;
    case SystemEvent::foreground:
        if (foregroundShouldRecover(m_connect.inFlight(), m_connectStartedAt, m_clock.now(),
                                    m_state, m_timings.foregroundRecoverAfter))
            startDetached(handleWake(QStringLiteral("foreground")),
                          QStringLiteral("[tunnel_provider] wake"));
        break;
    case SystemEvent::willSleep:
        stopConnectivityMonitor();
        break;
    }
}

QCoro::Task<void> TunnelProvider::handleWake(QString reason)
{
    if (m_wakeInFlight) {
        log(QStringLiteral("system ") + reason +
            QStringLiteral(" ignored — a wake cycle is still in flight"));
        co_return;
    }
    if (m_connect.inFlight()) {
        log(QStringLiteral("system ") + reason +
            QStringLiteral(" ignored — a connect is still in flight"));
        co_return;
    }
    m_wakeInFlight = true;
    try {
        log(QStringLiteral("system ") + reason + QStringLiteral(" — recovering tunnel (state=") +
            tunnelStateName(m_state) + QStringLiteral(", autoConnect=") + boolText(m_autoConnect) +
            QStringLiteral(", hasConfig=") + boolText(hasSelection()) + u')');
        const bool active = m_state == TunnelState::connected ||
                            m_state == TunnelState::connecting || m_state == TunnelState::error;
        if (!active) {
            log(QStringLiteral("nothing to recover — state=") + tunnelStateName(m_state) +
                QStringLiteral(" is not an active session"));
        } else {
            co_await disconnect();
            log(QStringLiteral("wake: previous session torn down"));
        }
        co_await TavrinBridge::recoverNetworking();
        if (active && hasSelection()) {
            co_await connect();
            QString line = QStringLiteral("wake: reconnect settled as ") + tunnelStateName(m_state);
            if (m_lastError)
                line += QStringLiteral(" (") + *m_lastError + u')';
            log(line);
        }
    } catch (...) {
        log(QStringLiteral("wake recovery failed: ") + describeException(std::current_exception()));
    }
    m_wakeInFlight = false;
    log(QStringLiteral("wake cycle finished (") + reason + u')');
}

// ---------------------------------------------------------------- automatic connection

void TunnelProvider::watchArmedAutoConnect()
{
    m_autoConnectWatchdog.stop();
    if (!m_disposed)
        m_autoConnectWatchdog.start();
}

QCoro::Task<void> TunnelProvider::tryAutoConnect()
{
    const AutoConnectDecision decision =
        decideAutoConnect(m_autoConnectArmed, m_autoConnect, hasSelection(), m_state);
    log(QStringLiteral("auto-connect: ") + autoConnectDecisionName(decision) +
        QStringLiteral(" (enabled=") + boolText(m_autoConnect) + QStringLiteral(", hasConfig=") +
        boolText(hasSelection()) + QStringLiteral(", state=") + tunnelStateName(m_state) + u')');
    if (decision == AutoConnectDecision::notArmed)
        co_return;
    m_autoConnectArmed = false;
    m_autoConnectWatchdog.stop();
    if (decision == AutoConnectDecision::start)
        co_await connect();
}

// ---------------------------------------------------------------- latency sweep

QCoro::Task<void> TunnelProvider::pingAllServers()
{
    if (latencyProbesBlocked()) {
        log(QStringLiteral("skipping latency probe: tunnel is ") + tunnelStateName(m_state) +
            QStringLiteral(", probes would be captured by it"));
        co_return;
    }
    if (m_sweep.inFlight()) {
        log(QStringLiteral("joining the latency sweep already running"));
        co_await m_sweep.run({});
        co_return;
    }
    bool failed = false;
    std::exception_ptr error;
    try {
        co_await m_sweep.run([this] { return runSweep(); });
    } catch (...) {
        failed = true;
        error = std::current_exception();
    }
    // After the sweep slot is free, so that listeners see it ended.
    notify();
    if (failed)
        std::rethrow_exception(error);
}

QCoro::Task<void> TunnelProvider::runSweep()
{
    notify();
    co_await sweepLatencies();
}

QCoro::Task<void> TunnelProvider::sweepLatencies()
{
    for (int index = 0; index < int(m_configs.size()); ++index) {
        const Entry probed = m_configs[size_t(index)];
        const TunnelConfig &c = probed.config;
        std::optional<ConnectionTestResult> result;
        std::optional<QString> callError;
        try {
            const std::optional<ConnectionTestResult> answer = co_await withTimeout(
                TavrinBridge::testConnection(c.server(), c.sni(), c.fingerprint(), c.transport(),
                                             c.psk()),
                m_timings.probeLimit);
            result = answer.value_or(ConnectionTestResult::timedOut());
        } catch (...) {
            callError = describeException(std::current_exception());
        }
        // The list may have been replaced or re-sorted during the probe: the result belongs to
        // the probed configuration wherever it is now, and is dropped when it is gone.
        const int now = indexOfId(probed.id);
        if (now < 0) {
            notify();
            continue;
        }
        if (callError) {
            log(QStringLiteral("ping server ") + QString::number(now) +
                QStringLiteral(" failed: ") + *callError);
            failedProbe(now, *callError);
        } else if (result->error && !result->error->isEmpty()) {
            failedProbe(now, QStringLiteral("unsuccessful: ") + *result->error);
        } else {
            m_latencies.insert(now, result->latencyMs);
        }
        notify();
    }
}

void TunnelProvider::failedProbe(int index, const QString &message)
{
    const std::optional<qint64> previous =
        m_latencies.contains(index) ? std::optional(m_latencies.value(index)) : std::nullopt;
    const qint64 keep = previous && *previous > 0 ? *previous : -1;
    if (previous && *previous == keep) {
        log(QStringLiteral("probe ") + QString::number(index) + QStringLiteral(" failed (") +
            message + QStringLiteral("); keeping last known ") + QString::number(keep) +
            QStringLiteral("ms"));
        return;
    }
    m_latencies.insert(index, -1);
}

int TunnelProvider::autoPickIndex() const
{
    int candidate = -1;
    qint64 best = 0;
    for (int i = 0; i < int(m_configs.size()); ++i) {
        const auto it = m_latencies.constFind(i);
        if (it == m_latencies.constEnd() || *it < 0)
            continue;
        if (candidate < 0 || *it < best) {
            candidate = i;
            best = *it;
        }
    }
    return candidate;
}
