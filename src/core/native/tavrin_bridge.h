#pragma once

#include "tunnel/connection_test_result.h"
#include "tunnel/tunnel_config.h"
#include "tunnel/tunnel_stats.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

class StatsFrameStream;

// The only way into the native core. Commands give std::nullopt on success and the core's text
// otherwise. The blocking calls run on a short-lived worker with their arguments copied in; the
// quick ones run at once on the calling (main) thread. Which failures of the call itself reach
// the caller is fixed per operation below.
class TavrinBridge final
{
public:
    using CommandResult = std::optional<QString>;

    TavrinBridge() = delete;

    // Worker; a failed call becomes its error text.
    static QCoro::Task<CommandResult> startDesktopVPN(TunnelConfig config);
    static QCoro::Task<CommandResult> startTunnel(TunnelConfig config);

    // Worker; a failed call reaches the caller.
    static QCoro::Task<CommandResult> stopTunnel();
    static QCoro::Task<CommandResult> setKillSwitch(bool enabled);
    static QCoro::Task<CommandResult> setDnsUpstream(QString dnsUpstream);
    static QCoro::Task<CommandResult> installAutostart();
    static QCoro::Task<CommandResult> uninstallAutostart();
    static QCoro::Task<CommandResult> setPolicyCategoryEnabled(QString code, bool enabled);

    // Worker; a failed call gives an "ffi_error" object.
    static QCoro::Task<QString> getPolicyStatus();
    static QCoro::Task<QString> getPolicyCategoryRules(QString code);

    // Worker; the full probe only for transport "obfs" with a pre-shared key. A failure gives
    // latency -1 with its text.
    static QCoro::Task<ConnectionTestResult> testConnection(QString server, QString sni,
                                                            QString fingerprint,
                                                            QString transport = {},
                                                            QString psk = {});

    // Worker; the core's text is ignored and a failure is only printed.
    static QCoro::Task<void> recoverNetworking();

    // Main thread; a failed call reaches the caller.
    static QString getConnectionState();
    static bool isAutostartInstalled();

    // Main thread; a failed call gives the neutral value or an error text.
    static std::optional<TunnelStats> getStats();
    static QString getListenAddr();
    static CommandResult verifyConfig(QString configJson);
    static CommandResult updateStrategies(QString strategiesJson);
    static CommandResult setUserPolicyOverlay(bool policyDisabled, QString overlayJson);
    // Takes domains first but hands the core the CIDRs first; every failure is swallowed.
    static void updateDesktopSplitTunnel(QStringList excludedDomains, QStringList excludedCidrs);

    // No platform VPN profile exists on desktop hosts: always success, the core is not touched.
    static QCoro::Task<CommandResult> removeVpnConfiguration();

    // getStats once per interval, owned by `parent`.
    static StatsFrameStream *
    statsFrames(QObject *parent, std::chrono::milliseconds interval = std::chrono::seconds(1));
    // "" or "{}" (and anything that is not a valid frame) gives no frame.
    static std::optional<TunnelStats> parseStatsJson(const QString &text);
};
