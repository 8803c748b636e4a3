/*
 * Holds the saved tunnel configurations, the selection and the tunnel settings in memory and
 * mirrors them to two stores: the list goes to the secure store as one JSON array, while settings,
 * favorites, managed servers and the selected position go to the preferences. loadConfig has to
 * run first, as it fills this state, settles the selection and then arms auto-connect. Later
 * changes are made in memory, and persist writes a numbered snapshot of the list, so that a slow
 * save cannot replace a newer one. The selection and the latencies are kept by position, so code
 * that moves or removes entries carries both over by entry id or by server string. Listeners learn
 * of a change through a signal without arguments and read the new values back.
 */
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
#include "tunnel/tunnel_provider_log.h"
#include "tunnel/tunnel_store_error.h"
#include "util/async.h"
#include "util/with_timeout.h"

#include <QHash>

#include <algorithm>
#include <stdexcept>

namespace {
using tunnel_provider_detail::boolText;
using tunnel_provider_detail::log;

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
// Names the list in the secure store and also the older plain copy in the preferences, which
// loadSavedConfigs moves across.
const QString kSavedConfigs = QStringLiteral("saved_configs");
// Used while no upstream is stored. loadConfig also compares with it to see whether a
// configuration brings a different upstream.
const QString kDefaultDns = QStringLiteral("1.1.1.1:53");

// Keys of the single configuration that installations before saved configurations kept.
const QString kLegacyServer = QStringLiteral("server");
// migrateLegacyConfig removes these once the new list is saved. A key that it reads but that is
// absent here would stay behind in the plain store.
const QStringList kLegacyKeys{QStringLiteral("server"),
                              QStringLiteral("sni"),
                              QStringLiteral("fingerprint"),
                              QStringLiteral("user_id"),
                              QStringLiteral("psk"),
                              QStringLiteral("listen"),
                              QStringLiteral("traffic_profile"),
                              QStringLiteral("rotation_threshold_kb")};

QSet<QString> toSet(const QStringList &list)
{
    return QSet<QString>(list.cbegin(), list.cend());
}

NameResolver &systemResolver()
{
    // Built on first use and shared by all providers that were given no resolver of their own.
    static SystemNameResolver resolver;
    return resolver;
}
} // namespace

// Nothing is read or started here: the two timers are only set up, and the stored state arrives
// with loadConfig. Both stores and the clock are held by reference, so they must outlive this
// object.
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
        // The generation is read at each tick rather than when the timer is set up, so a check
        // carries the number of the monitor run that started it.
        startDetached(checkConnectivity(m_monitorGeneration),
                      QStringLiteral("[tunnel_provider] connectivity check"));
    });
    m_autoConnectWatchdog.setSingleShot(true);
    m_autoConnectWatchdog.setInterval(m_timings.autoConnectWatchdog);
    QObject::connect(&m_autoConnectWatchdog, &QTimer::timeout, this, [this] {
        // An answered auto-connect has cleared the flag by now. The watchdog just reports: it
        // neither connects nor disarms.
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
    // A caller may dispose early and the destructor calls this again, so the second run must do
    // nothing.
    if (m_disposed)
        return;
    m_disposed = true;
    if (m_lifecycle)
        m_lifecycle->disconnect(this);
    cancelStatsStream();
    // If no system events were bound, the handle is a default one and disconnecting it has no
    // effect.
    QObject::disconnect(m_systemEvents);
    m_autoConnectWatchdog.stop();
    stopConnectivityMonitor();
}

// ---------------------------------------------------------------- reading

bool TunnelProvider::hasSelection() const
{
    // Guards the use of m_activeIndex as a subscript: -1 stands for "none selected", and
    // loadConfig takes over a negative stored index as it is.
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
    // The copies keep the order of m_configs, so activeIndex() and the keys of latencies() are
    // positions in this list, until the entries next move.
    QList<TunnelConfig> out;
    out.reserve(qsizetype(m_configs.size()));
    for (const Entry &e : m_configs)
        out.append(e.config);
    return out;
}

QString TunnelProvider::configLabel(const TunnelConfig &config)
{
    // Cuts at the first colon: "host:443" gives "host", and a text without a colon is returned
    // whole.
    return config.server().section(u':', 0, 0);
}

bool TunnelProvider::latencyProbesBlocked() const
{
    return m_state == TunnelState::connected || m_state == TunnelState::connecting;
}

bool TunnelProvider::killSwitchUnarmed() const
{
    // Answers from the last stats frame and not from the m_killSwitch setting; without a frame the
    // answer is false.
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
    // Ids count up from 1 and are not handed out twice in a run, so an id names one entry however
    // often the list is sorted.
    return Entry{m_nextId++, std::move(config)};
}

// Gives the position of the moment, or -1 when no entry has the id. The next sort or removal can
// make the result stale.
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
    if (m_storedListUnloaded) {
        // Saving now would replace the user's configurations and their keys with what this run
        // happens to hold; the stored text stays until a later load reads it.
        noteWrite(QStringLiteral("unloaded list"),
                  QStringLiteral("saved configurations not written: the stored list could not "
                                 "be loaded, so it is kept as it is"));
        // Callers have already changed the list in memory, and that change stays in force for this
        // run; the exception tells them it was not stored.
        throw TunnelStoreError(
            "could not save the configurations: the stored list could not be loaded");
    }
    // A list of thousands takes a while to encode: a worker does it from a snapshot of now.
    std::vector<TunnelConfig> configs;
    configs.reserve(m_configs.size());
    for (const Entry &e : m_configs)
        configs.push_back(e.config);
    // Both lists are captured by value, so the worker does not touch members that may change while
    // it encodes.
    auto encoding = onWorkerFor(this, [configs = std::move(configs), kept = m_unreadableElements] {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const TunnelConfig &config : configs)
            list.push_back(config.toMap());
        // Elements this version could not read are carried along, not dropped.
        for (const nlohmann::ordered_json &element : kept)
            list.push_back(element);
        return QString::fromStdString(list.dump());
    });
    // Taken before the first suspension, so a higher number means a later snapshot. Say saves 5
    // and 6 are encoding and 6 finishes first: it sets m_persistWritten to 6, and save 5 then
    // finds 5 < 6 and returns without writing or throwing.
    const quint64 order = ++m_persistsStarted;
    const QString text = co_await std::move(encoding);
    // Encodings may finish out of order; a later snapshot already written holds this one's changes.
    if (order < m_persistWritten)
        co_return;
    m_persistWritten = order;
    // Each store is written whatever became of the other: a full disk must not keep the list
    // from the keyring, nor a locked keyring the selection from the preferences.
    const std::optional<QString> secureError = co_await m_secrets.write(kSavedConfigs, text);
    // Called after a success too, because that clears the remembered failure of this kind.
    noteWrite(QStringLiteral("saved configurations"),
              secureError
                  ? std::optional<QString>(
                        QStringLiteral("could not store the saved configurations: ") + *secureError)
                  : std::nullopt);
    // The account was reset while the list was written: its preferences are gone for good.
    if (order < m_persistWritten)
        co_return;
    // The managed set and the selection of now: a change made while the write ran stays.
    QStringList managed(m_managedKeys.cbegin(), m_managedKeys.cend());
    // A QSet has no fixed order; sorting stores an equal set as an equal list.
    managed.sort();
    // Two statements and not one "&&" of the calls, which would skip the selection when the
    // managed set fails.
    const bool listed = m_preferences.setValue(kManagedKeys, managed);
    const bool selected = m_preferences.setValue(kActiveIndex, m_activeIndex);
    noteWrite(QStringLiteral("preferences"),
              listed && selected ? std::nullopt
                                 : std::optional<QString>(QStringLiteral(
                                       "could not store the managed servers and the selection")));
    // Thrown only now so that the preferences got their turn. If both stores failed the caller
    // hears of this one, while noteWrite has seen both.
    if (secureError)
        throw TunnelStoreError("could not save the configurations: " + secureError->toStdString());
    if (!listed || !selected)
        throw TunnelStoreError("could not store the managed servers and the selection");
}

void TunnelProvider::noteWrite(const QString &kind, const std::optional<QString> &failure)
{
    if (!failure) {
        // Forgetting the kind lets the next failure be logged again: fail, fail, work, fail gives
        // two log lines.
        m_failingWrites.remove(kind);
        return;
    }
    // Once until it works again: the binder and every setting retry it within seconds.
    if (m_failingWrites.contains(kind))
        return;
    m_failingWrites.insert(kind);
    log(*failure + QStringLiteral(" — in force for this run, stored again with the next change"));
}

// ---------------------------------------------------------------- loading

QCoro::Task<void> TunnelProvider::loadSavedConfigs()
{
    // Three outcomes must stay apart. A failed read throws, and loadConfig then skips the
    // migration; a missing value leads on to the plain copy; a text that cannot be decoded returns
    // normally but sets m_storedListUnloaded, which makes persist refuse to write.
    const SecretRead secure = co_await m_secrets.read(kSavedConfigs);
    if (!secure.ok()) {
        // Without a readable store the list stays empty for this run; nothing is migrated or
        // saved over it.
        m_storedListUnloaded = true;
        log(QStringLiteral("saved configurations unreadable: ") + *secure.error +
            QStringLiteral(" — the stored list is kept and not saved over in this run"));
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
            // Used even when the move failed: the plain copy is still in the preferences then, and
            // this run can work with its content.
            text = older;
        }
    }
    if (!text)
        co_return;

    const QString kept =
        QStringLiteral(" — the stored list is kept and not saved over in this run");
    nlohmann::ordered_json list;
    try {
        list = nlohmann::ordered_json::parse(text->toStdString());
    } catch (const std::exception &e) {
        m_storedListUnloaded = true;
        log(QStringLiteral("saved configurations undecodable: ") + QString::fromUtf8(e.what()) +
            kept);
        co_return;
    }
    // An object or a bare number is valid JSON and parses without an exception, so the shape needs
    // a check of its own.
    if (!list.is_array()) {
        m_storedListUnloaded = true;
        log(QStringLiteral("saved configurations undecodable: not a list") + kept);
        co_return;
    }
    // Loading again reads the stored list in place of the one held, never after it.
    m_configs.clear();
    // persist writes these after the configurations, so keeping them across a second load would
    // store each of them twice.
    m_unreadableElements.clear();
    // Counts stored elements from 0, skipped ones included, so the logged number is the place in
    // the stored array and not in m_configs.
    int position = 0;
    for (const auto &element : list) {
        try {
            if (!element.is_object())
                throw std::runtime_error("not an object");
            m_configs.push_back(makeEntry(TunnelConfig::fromMap(element)));
        } catch (const std::exception &e) {
            // One bad element costs only itself. The next save appends it after the readable ones,
            // so it moves to the end of the stored list.
            m_unreadableElements.push_back(element);
            log(QStringLiteral("saved configuration ") + QString::number(position) +
                QStringLiteral(" skipped: ") + QString::fromUtf8(e.what()) +
                QStringLiteral(" — kept in the stored list"));
        }
        ++position;
    }
}

QCoro::Task<void> TunnelProvider::migrateLegacyConfig()
{
    const QString server = m_preferences.string(kLegacyServer).value_or(QString());
    // A list that is already there wins, and the legacy keys are then left untouched.
    if (!m_configs.empty() || server.isEmpty())
        co_return;
    const auto text = [this](const QString &key, const QString &fallback) {
        const auto v = m_preferences.string(key);
        // A stored empty text counts as missing. The user id and the pre-shared key do not go
        // through this helper, as there is no sensible default for them.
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
    // A failed save throws past the removal below, so the legacy keys are not deleted while they
    // are the only stored copy.
    co_await persist();
    // The pre-shared key and user id must not stay in the plain store once the secure copy exists.
    for (const QString &key : kLegacyKeys) {
        if (!m_preferences.remove(key))
            log(QStringLiteral("could not remove the legacy key ") + key);
    }
}

// Replaces the stored value, which loadConfig shows first, with what the host reports as
// installed. The preference itself is not rewritten.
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
    // Kept as an optional because "nothing stored" and "the default was stored" are treated
    // differently further down.
    const std::optional<QString> storedDns = m_preferences.string(kDnsUpstream);
    m_dnsUpstream = storedDns.value_or(kDefaultDns);

    m_autostart = m_preferences.boolean(kAutostart).value_or(false);
    startDetached(refreshAutostart(), QStringLiteral("[tunnel_provider] autostart refresh"));

    bool readable = true;
    try {
        co_await loadSavedConfigs();
    } catch (...) {
        // The reason was logged where it was thrown. Settings and favorites still load; just the
        // migration is skipped.
        readable = false;
    }

    m_favorites = toSet(m_preferences.stringList(kFavorites).value_or(QStringList{}));
    // Must come before the migration: its persist writes the managed set back, and a set not yet
    // loaded would replace the stored one with an empty list.
    m_managedKeys = toSet(m_preferences.stringList(kManagedKeys).value_or(QStringList{}));
    ++m_managedRevision;

    if (readable) {
        try {
            co_await migrateLegacyConfig();
        } catch (const std::exception &e) {
            log(QStringLiteral("legacy configuration migration failed: ") +
                QString::fromUtf8(e.what()));
        }
    }

    const std::optional<qint64> storedIndex = m_preferences.integer(kActiveIndex);
    // Signed on purpose: compared with an unsigned size, a stored -1 would turn into a huge number
    // and look out of range. With three configurations a stored 2 is kept, a stored 3 becomes 0
    // and a stored -1 stays -1; with an empty list a missing index or a stored 0 gives -1.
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
        // While no upstream is stored, the selected configuration, or else the first, may supply
        // one. A value other than the default is stored as the setting, so later loads skip this
        // step.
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

    // The sort moves entries and adjusts m_activeIndex with them, so the index must be settled
    // before it.
    sortByFavorites();
    notify();

    if (m_lifecycle) {
        // loadConfig may run more than once; the unique connection keeps onLifecycle from being
        // called twice for one change.
        QObject::connect(m_lifecycle, &AppLifecycle::stateChanged, this,
                         &TunnelProvider::onLifecycle, Qt::UniqueConnection);
    }

    co_await reconcileWithPlatform();

    // With this object as context the timer call is dropped if the provider is destroyed before
    // the delay ends.
    QTimer::singleShot(m_timings.firstSweepDelay, this, [this] {
        // The pointer is passed as a parameter because a coroutine copies its parameters into its
        // frame. A captured one would live in the temporary lambda, which is gone once the
        // coroutine first suspends.
        startDetached(
            [](TunnelProvider *self) -> QCoro::Task<void> {
                try {
                    co_await self->pingAllServers();
                } catch (...) {
                }
            }(this),
            QStringLiteral("[tunnel_provider] first latency sweep"));
    });

    // Armed after the list, the selection and the platform reconciliation are through. It is a
    // copy of the setting, so setAutoConnect later in the run does not change it.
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
    // Positions are about to change, so the selection and the latencies are first translated to
    // entry ids and translated back after the move.
    const std::optional<quint64> selected =
        hasSelection() ? std::optional(m_configs[size_t(m_activeIndex)].id) : std::nullopt;
    QMap<quint64, qint64> latencyById;
    for (auto it = m_latencies.cbegin(); it != m_latencies.cend(); ++it) {
        // A latency whose position lies outside the list belongs to no entry and is dropped here.
        if (it.key() >= 0 && it.key() < int(m_configs.size()))
            latencyById.insert(m_configs[size_t(it.key())].id, it.value());
    }
    // Favorites go to the front and both groups keep their inner order. With A, B, C, only C a
    // favorite and B selected at 1, the list becomes C, A, B and the selection 2.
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
    // Without a selection the first entry is taken, which is the new one only if the list was
    // empty. Set before persist so that the index is stored along with the list.
    if (m_activeIndex < 0)
        m_activeIndex = 0;
    co_await persist();
    notify();
}

QCoro::Task<void> TunnelProvider::selectConfig(qint64 index)
{
    // An index outside the list is ignored without an error. Selecting leaves the list as it is,
    // so the index alone is written and persist is not needed.
    if (index < 0 || index >= qint64(m_configs.size()))
        co_return;
    m_activeIndex = index;
    m_preferences.setValueOrThrow(kActiveIndex, index);
    notify();
}

QCoro::Task<void> TunnelProvider::pinServer(QString server)
{
    // Pinning the same server again causes no write and no signal. The pin is a server string and
    // not a position, so sorting does not affect it.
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
    // The key is removed and not blanked, because loadConfig takes any stored text as a pin.
    m_preferences.removeOrThrow(kPinnedServer);
    notify();
}

// Replaces the managed part of the list with the served one and keeps the user's other entries.
// Take the user's own A plus managed B and C, with C and D served: B is erased, C is overwritten
// in place and keeps its id, D is appended, and the result is A, C, D with C and D managed.
QCoro::Task<void> TunnelProvider::syncManagedConfigs(QList<TunnelConfig> served)
{
    QSet<QString> servedKeys;
    for (const TunnelConfig &c : served)
        servedKeys.insert(c.server());

    // Collected by server string before the erase shifts the positions that m_latencies is keyed
    // by.
    QHash<QString, qint64> latencyByServer;
    for (auto it = m_latencies.cbegin(); it != m_latencies.cend(); ++it) {
        if (it.key() >= 0 && it.key() < int(m_configs.size()))
            latencyByServer.insert(m_configs[size_t(it.key())].config.server(), it.value());
    }
    const std::optional<QString> selectedServer =
        hasSelection() ? std::optional(m_configs[size_t(m_activeIndex)].config.server())
                       : std::nullopt;

    // Both conditions are needed: testing for "not served" alone would delete the configurations
    // the user added.
    std::erase_if(m_configs, [&](const Entry &e) {
        return m_managedKeys.contains(e.config.server()) && !servedKeys.contains(e.config.server());
    });
    // Served lists run to thousands of nodes: find each one's entry through an index.
    QHash<QString, size_t> indexByServer;
    indexByServer.reserve(qsizetype(m_configs.size()));
    // Walks backwards because insert replaces an earlier value, which leaves the lowest position
    // for equal servers. The test before the decrement keeps the unsigned counter from wrapping
    // and skips an empty list.
    for (size_t i = m_configs.size(); i-- > 0;)
        indexByServer.insert(m_configs[i].config.server(), i); // the first of equal servers wins
    for (const TunnelConfig &c : served) {
        const auto same = indexByServer.constFind(c.server());
        if (same != indexByServer.constEnd()) {
            // A configuration the user added with the same server string is overwritten too, and
            // counts as managed from here on.
            m_configs[*same].config = c;
        } else {
            // The size before the append is the position the new entry gets. Recording it also
            // means that a server served twice updates one entry and does not add a second.
            indexByServer.insert(c.server(), m_configs.size());
            m_configs.push_back(makeEntry(c));
        }
    }
    m_managedKeys = servedKeys;
    ++m_managedRevision;

    if (m_configs.empty()) {
        m_activeIndex = -1;
    } else if (selectedServer) {
        // Stays at 0 if the loop finds no match, that is, when the selected server was withdrawn.
        // In the example above a selected C moves from 2 to 1, and a selected B falls back to 0.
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
    // Reads and rewrites both the selection and the latencies, so it has to follow their
    // rebuilding.
    sortByFavorites();

    // The new list is in force even if it could not be stored, so the failure is held back until
    // listeners are told and the sweep is started, and then passed to the caller.
    std::exception_ptr unstored;
    try {
        co_await persist();
    } catch (...) {
        unstored = std::current_exception();
    }
    notify();

    startDetached(pingAllServers(), QStringLiteral("[tunnel_provider] latency sweep"));
    if (unstored)
        std::rethrow_exception(unstored);
}

QCoro::Task<void> TunnelProvider::resetAccountState()
{
    // All of this happens before the first suspension, so code that runs during the removal below
    // already sees an empty account.
    m_configs.clear();
    m_favorites.clear();
    m_managedKeys.clear();
    ++m_managedRevision;
    m_latencies.clear();
    m_activeIndex = -1;
    // A save still encoding or writing holds the old account's list: it must not land after this.
    m_persistWritten = ++m_persistsStarted;
    // With save 7 under way both counters are now 8, so 7 < 8 ends it at its next check, and the
    // next save gets 9. A failed removal throws before the preferences are touched and leaves
    // m_storedListUnloaded as it was.
    const std::optional<QString> error = co_await m_secrets.remove(kSavedConfigs);
    if (error)
        throw std::runtime_error("could not remove the saved configurations: " +
                                 error->toStdString());
    // Removed on purpose: nothing stored is left to protect.
    m_storedListUnloaded = false;
    m_unreadableElements.clear();
    // The older plain copy has to go as well, or the next load would move it into the secure store
    // again.
    m_preferences.removeOrThrow(kSavedConfigs);
    m_preferences.removeOrThrow(kActiveIndex);
    m_preferences.removeOrThrow(kFavorites);
    m_preferences.removeOrThrow(kManagedKeys);
    notify();
}

// ---------------------------------------------------------------- settings

QCoro::Task<void> TunnelProvider::setKillSwitch(bool on)
{
    // The new value is in force and announced before it is stored, so a failed write throws but
    // does not take it back. The IPv6, DNS, fingerprint and auto-connect setters keep the same
    // order.
    m_killSwitch = on;
    notify();
    m_preferences.setValueOrThrow(kKillSwitch, on);
    // Without a connected tunnel there is nothing to switch over, and the value just waits in the
    // member.
    if (m_state == TunnelState::connected)
        (void)co_await TavrinBridge::setKillSwitch(on);
}

QCoro::Task<void> TunnelProvider::setSystemKillSwitch(bool on)
{
    m_systemKillSwitch = on;
    notify();
    // Unlike setKillSwitch, this sends nothing to a running tunnel.
    m_preferences.setValueOrThrow(kSystemKillSwitch, on);
    // Nothing is awaited here; this statement is what makes the function a coroutine that can
    // return a Task.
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
    // Once this is stored, loadConfig no longer takes an upstream from a configuration.
    m_preferences.setValueOrThrow(kDnsUpstream, hostPort);
    if (m_state == TunnelState::connected)
        (void)co_await TavrinBridge::setDnsUpstream(hostPort);
}

QCoro::Task<void> TunnelProvider::setTlsFingerprintOverride(QString name)
{
    m_tlsFingerprintOverride = name;
    notify();
    // An empty name means "no override". Removing the key gives the same result on the next load,
    // where a missing key reads as empty.
    if (name.isEmpty())
        m_preferences.removeOrThrow(kFingerprintOverride);
    else
        m_preferences.setValueOrThrow(kFingerprintOverride, name);
    co_return;
}

QCoro::Task<void> TunnelProvider::setAutoConnect(bool on)
{
    // Changes the setting alone; m_autoConnectArmed keeps the value it has in this run.
    m_autoConnect = on;
    notify();
    m_preferences.setValueOrThrow(kAutoConnect, on);
    co_return;
}

void TunnelProvider::setDesktopVpnEnabled(bool on)
{
    m_desktopVpnEnabled = on;
    notify();
    // This setter is no coroutine and reports a failed write in the log instead of throwing; the
    // value still holds for this run.
    if (!m_preferences.setBool(kDesktopVpn, on))
        log(QStringLiteral("could not store desktop_vpn"));
}

QCoro::Task<void> TunnelProvider::setAutostart(bool on)
{
    // The switch is shown in its new position while the host works, so the old value is kept to
    // put back if the host refuses.
    const bool previous = m_autostart;
    m_autostart = on;
    notify();
    std::optional<QString> error;
    if (on)
        error = co_await TavrinBridge::installAutostart();
    else
        error = co_await TavrinBridge::uninstallAutostart();
    if (!error) {
        // Stored only after the host agreed, so a refusal leaves the preference as it was.
        m_preferences.setValueOrThrow(kAutostart, on);
        co_return;
    }
    // A refusal is not thrown: the caller finds the switch back in its old position and the reason
    // in lastError().
    m_autostart = previous;
    m_lastError = *error;
    notify();
}

void TunnelProvider::setBiometricConnectReason(const QString &text)
{
    // An empty text is ignored, so the built-in reason or the last one set stays in use.
    if (!text.isEmpty())
        m_biometricConnectReason = text;
}

void TunnelProvider::setVpnNotificationTexts(const QMap<QString, QString> &)
{
    // Desktop hosts show no tunnel notification.
}
