#pragma once

#include "platform/app_lifecycle.h"
#include "routing/split_tunnel_rules.h"
#include "system/system_event.h"
#include "tunnel/tunnel_config.h"
#include "tunnel/tunnel_state.h"
#include "tunnel/tunnel_stats.h"
#include "util/clock.h"
#include "util/shared_outcome.h"
#include "util/single_flight.h"

#include <QCoroTask>
#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DeviceIdService;
class LatencyStore;
class LockProvider;
class NameResolver;
class PreferenceStore;
class SecureStore;
class SplitTunnelProvider;
class StatsFrameStream;
class SystemEventService;

// Every duration the tunnel holder waits for.
struct TunnelTimings
{
    std::chrono::milliseconds startLimit = std::chrono::seconds(20);
    std::chrono::milliseconds probeLimit = std::chrono::seconds(15);
    std::chrono::milliseconds statsInterval = std::chrono::seconds(1);
    std::chrono::milliseconds connectivityInterval = std::chrono::seconds(5);
    std::chrono::milliseconds firstSweepDelay = std::chrono::seconds(3);
    std::chrono::milliseconds autoConnectWatchdog = std::chrono::seconds(30);
    std::chrono::milliseconds foregroundRecoverAfter = std::chrono::seconds(20);
};

// The tunnel holder's seams besides the two stores. Null pointers mean "not available".
struct TunnelProviderSeams
{
    const Clock *clock = nullptr;         // the wall clock when null
    NameResolver *resolver = nullptr;     // the host resolver when null
    LatencyStore *latencyStore = nullptr; // the process-wide store when null
    DeviceIdService *deviceIds = nullptr; // the process-wide service when null
    AppLifecycle *lifecycle = nullptr;    // no lifecycle reconciliation when null
    // A name only working networking can resolve; its lookup is the connectivity check.
    QString connectivityHost = QStringLiteral("one.one.one.one");
    // Re-applies the saved policy category switches after a connect; gives the number applied.
    // Empty: the switches saved in the preference store, replayed through the core.
    std::function<QCoro::Task<int>()> reapplyPolicyOverrides;
    TunnelTimings timings;
};

// The one state holder of the tunnel: its state, the saved configurations with the selection,
// the latencies of its own sweep and the tunnel settings. The native core is the authority on
// whether a tunnel runs; the state follows what it reports.
class TunnelProvider final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TunnelProvider)

public:
    using ConnectErrorCallback =
        std::function<void(const QString &error, const std::optional<QString> &serverAddr,
                           const std::optional<QString> &sni)>;

    TunnelProvider(PreferenceStore &preferences, SecureStore &secrets,
                   TunnelProviderSeams seams = {}, QObject *parent = nullptr);
    ~TunnelProvider() override;

    // --- loading
    QCoro::Task<void> loadConfig();
    void dispose();

    // --- reading
    TunnelState state() const { return m_state; }
    const std::optional<TunnelStats> &stats() const { return m_stats; }
    const std::optional<QDateTime> &connectedSince() const { return m_connectedSince; }
    const std::optional<QString> &lastError() const { return m_lastError; }
    qint64 activeIndex() const { return m_activeIndex; }
    std::optional<TunnelConfig> activeConfig() const;
    QList<TunnelConfig> configs() const;
    QMap<int, qint64> latencies() const { return m_latencies; }
    bool isManaged(const QString &server) const { return m_managedKeys.contains(server); }
    // Changes whenever the set of managed servers may have changed.
    quint64 managedRevision() const { return m_managedRevision; }
    static QString configLabel(const TunnelConfig &config);
    const std::optional<QString> &pinnedServer() const { return m_pinnedServer; }
    bool killSwitch() const { return m_killSwitch; }
    bool autoConnect() const { return m_autoConnect; }
    const QString &tlsFingerprintOverride() const { return m_tlsFingerprintOverride; }
    bool disableIPv6() const { return m_disableIPv6; }
    bool systemKillSwitch() const { return m_systemKillSwitch; }
    const QString &dnsUpstream() const { return m_dnsUpstream; }
    bool autostart() const { return m_autostart; }
    bool desktopVpnEnabled() const { return m_desktopVpnEnabled; }
    const QString &biometricConnectReason() const { return m_biometricConnectReason; }
    bool latencyProbesBlocked() const;
    bool killSwitchUnarmed() const;
    bool useDesktopVpn() const;
    static bool useMobileVpn();
    bool sweepInFlight() const { return m_sweep.inFlight(); }
    bool networkLost() const { return m_networkLost; }
    bool connectivityMonitorRunning() const { return m_connectivityTimer.isActive(); }

    // --- collaborators set by the shell
    void setSplitTunnel(SplitTunnelProvider *holder) { m_splitTunnel = holder; }
    SplitTunnelProvider *splitTunnel() const { return m_splitTunnel; }
    void setLock(LockProvider *lock) { m_lock = lock; }
    void setOnConnectError(ConnectErrorCallback callback)
    {
        m_onConnectError = std::move(callback);
    }

    // --- configurations
    QCoro::Task<void> addConfig(TunnelConfig config);
    QCoro::Task<void> selectConfig(qint64 index);
    QCoro::Task<void> pinServer(QString server);
    QCoro::Task<void> clearServerPin();
    QCoro::Task<void> syncManagedConfigs(QList<TunnelConfig> served);
    QCoro::Task<void> resetAccountState();

    // --- settings
    QCoro::Task<void> setKillSwitch(bool on);
    QCoro::Task<void> setSystemKillSwitch(bool on);
    QCoro::Task<void> setDisableIPv6(bool on);
    QCoro::Task<void> setDnsUpstream(QString hostPort);
    QCoro::Task<void> setTlsFingerprintOverride(QString name);
    QCoro::Task<void> setAutoConnect(bool on);
    void setDesktopVpnEnabled(bool on);
    QCoro::Task<void> setAutostart(bool on);
    void setBiometricConnectReason(const QString &text);
    void setVpnNotificationTexts(const QMap<QString, QString> &texts);

    // --- connect and disconnect
    QCoro::Task<void> connect(std::optional<SplitTunnelRules> splitRules = std::nullopt);
    QCoro::Task<void> disconnect();
    QCoro::Task<void> toggle();
    QCoro::Task<void> resolveDialTarget();

    // --- monitoring
    QCoro::Task<void> reconcileWithPlatform();
    static TunnelState tunnelStateFromStats(TunnelState state, const TunnelStats &frame);
    static bool foregroundShouldRecover(bool connectInFlight,
                                        const std::optional<QDateTime> &connectStartedAt,
                                        const QDateTime &now, TunnelState state,
                                        std::chrono::milliseconds after = std::chrono::seconds(20));
    void bindSystemEvents(SystemEventService &service);
    QCoro::Task<void> tryAutoConnect();
    QCoro::Task<void> pingAllServers();
    int autoPickIndex() const;

signals:
    void changed();

private:
    struct Entry
    {
        quint64 id; // identity of this list element; survives re-sorting and replacement
        TunnelConfig config;
    };

    bool hasSelection() const;
    void notify() { emit changed(); }
    Entry makeEntry(TunnelConfig config);
    int indexOfId(quint64 id) const;
    void sortByFavorites();
    // Stores the list (secure store) and the managed set and selection (preferences); throws
    // TunnelStoreError after trying both when either failed.
    QCoro::Task<void> persist();
    // Logs the first failure of a kind of write, and forgets it once such a write works.
    void noteWrite(const QString &kind, const std::optional<QString> &failure);
    QCoro::Task<void> loadSavedConfigs();
    QCoro::Task<void> migrateLegacyConfig();
    QCoro::Task<void> refreshAutostart();

    using RulesPtr = std::shared_ptr<const SplitTunnelRules>;
    QCoro::Task<void> connectAfterWake(RulesPtr splitRules);
    QCoro::Task<void> connectWith(RulesPtr splitRules);
    QCoro::Task<void> doConnect(RulesPtr splitRules);
    QCoro::Task<void> attemptConnect(RulesPtr splitRules);
    QCoro::Task<void> disconnectWith();
    QCoro::Task<void> doDisconnect();
    // After a stop answered with an error text: true when the core still runs the tunnel,
    // which is then shown as connected again.
    bool stillRunsAfterRefusedStop(const QString &error);
    QCoro::Task<void> waitForWakeCycle();
    QCoro::Task<void> applyPolicyOverrides();
    void enterError(const QString &message, bool watchForRecovery = true);

    void startStatsStream();
    void cancelStatsStream();
    void onStatsFrame(const std::optional<TunnelStats> &frame);
    void startConnectivityMonitor();
    void stopConnectivityMonitor();
    QCoro::Task<void> checkConnectivity(quint64 generation);
    void onLifecycle(AppLifecycleState state);
    void onSystemEvent(SystemEvent event);
    QCoro::Task<void> handleWake(QString reason);
    void watchArmedAutoConnect();
    QCoro::Task<void> runSweep();
    QCoro::Task<void> sweepLatencies();
    void failedProbe(int index, const QString &message);

    PreferenceStore &m_preferences;
    SecureStore &m_secrets;
    const Clock &m_clock;
    NameResolver *m_resolver;
    LatencyStore *m_latencyStore;
    DeviceIdService *m_deviceIds;
    QPointer<AppLifecycle> m_lifecycle;
    QString m_connectivityHost;
    std::function<QCoro::Task<int>()> m_reapplyPolicyOverrides;
    TunnelTimings m_timings;

    TunnelState m_state = TunnelState::disconnected;
    std::optional<TunnelStats> m_stats;
    std::optional<QDateTime> m_connectedSince;
    std::optional<QString> m_lastError;
    QPointer<StatsFrameStream> m_statsStream;
    std::vector<Entry> m_configs;
    // The stored list could not be read or decoded at load: it must not be saved over.
    bool m_storedListUnloaded = false;
    // Stored elements this version could not read; saved again as they were.
    std::vector<nlohmann::ordered_json> m_unreadableElements;
    quint64 m_persistsStarted = 0; // saves of the list, numbered as their snapshots were taken
    quint64 m_persistWritten = 0;  // the latest of them handed to the store
    quint64 m_nextId = 1;
    qint64 m_activeIndex = -1;
    QSet<QString> m_favorites;
    QSet<QString> m_managedKeys;
    quint64 m_managedRevision = 0;
    std::optional<QString> m_pinnedServer;
    bool m_killSwitch = false;
    bool m_autoConnect = false;
    QString m_tlsFingerprintOverride;
    bool m_disableIPv6 = true;
    bool m_systemKillSwitch = false;
    QString m_dnsUpstream = QStringLiteral("1.1.1.1:53");
    QMap<int, qint64> m_latencies;
    QTimer m_connectivityTimer;
    quint64 m_monitorGeneration = 0;
    bool m_networkLost = false;
    QMetaObject::Connection m_systemEvents;
    bool m_wakeInFlight = false;
    // Settled when the running wake cycle ends; connects and disconnects wait for it.
    std::optional<SharedOutcome<void>> m_wakeCycle;
    std::optional<QDateTime> m_connectStartedAt;
    SingleFlight<void> m_connect;
    SingleFlight<void> m_disconnect;
    ConnectErrorCallback m_onConnectError;
    QPointer<SplitTunnelProvider> m_splitTunnel;
    QPointer<LockProvider> m_lock;
    QString m_biometricConnectReason = QStringLiteral("Authenticate to connect Tavrin VPN");
    bool m_autostart = false;
    QTimer m_autoConnectWatchdog;
    bool m_autoConnectArmed = false;
    bool m_desktopVpnEnabled = false;
    qint64 m_emptyFrames = 0;
    SingleFlight<void> m_sweep;
    bool m_disposed = false;
    QSet<QString> m_failingWrites;
};
