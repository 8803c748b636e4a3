/*
 * Brings the tunnel up and down. The entry points wait out the opposite operation, then run a
 * coroutine that settles on a server, builds the configuration for this attempt, calls the native
 * bridge and moves m_state. That state is shared with the statistics and monitoring code, so it is
 * read again after waits instead of being assumed unchanged. A failed start or stop goes through
 * enterError, which can keep the statistics running to notice a tunnel that is up after all.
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
#include "routing/policy_provider.h"
#include "routing/split_tunnel_provider.h"
#include "system/client_log.h"
#include "system/system_event_service.h"
#include "tunnel/auto_connect_decision.h"
#include "tunnel/connection_test_result.h"
#include "tunnel/host_platform.h"
#include "tunnel/platform_sync.h"
#include "tunnel/tunnel_provider_log.h"
#include "util/async.h"
#include "util/with_timeout.h"

#include <algorithm>
#include <stdexcept>

namespace {
using tunnel_provider_detail::boolText;
using tunnel_provider_detail::log;
} // namespace

// ---------------------------------------------------------------- connect and disconnect

QCoro::Task<void> TunnelProvider::connect(std::optional<SplitTunnelRules> splitRules)
{
    // Handed on as a shared pointer: g++ 12 corrupts std::optional parameters of coroutines.
    RulesPtr rules = splitRules ? std::make_shared<const SplitTunnelRules>(*splitRules) : nullptr;
    // Not a coroutine itself: the rules are copied before the task is handed back. A null pointer
    // makes doConnect take the split tunnel provider's rules.
    return connectWith(std::move(rules));
}

QCoro::Task<void> TunnelProvider::connectWith(RulesPtr splitRules)
{
    // A new connect lets a running disconnect finish first. With a connect already in flight the
    // wait is skipped and the call goes straight to run().
    if (!m_connect.inFlight())
        co_await m_disconnect.waitIdle();
    // The pointer is captured by value, which keeps the rules alive for as long as the operation
    // needs them.
    co_await m_connect.run([this, splitRules] { return doConnect(splitRules); });
}

QCoro::Task<void> TunnelProvider::disconnect()
{
    // A disconnect does not interrupt a running connect: it takes effect once that attempt has
    // settled.
    if (!m_disconnect.inFlight())
        co_await m_connect.waitIdle();
    co_await m_disconnect.run([this] { return doDisconnect(); });
}

QCoro::Task<void> TunnelProvider::toggle()
{
    // Connecting counts as on, so a toggle during an attempt asks for a disconnect; from error it
    // tries again.
    if (m_state == TunnelState::connected || m_state == TunnelState::connecting)
        co_await disconnect();
    else
        co_await connect();
}

// With watchForRecovery set, frames keep arriving in the error state and onStatsFrame can leave it
// when the core reports a live tunnel. Refusals made before the core was asked to start pass
// false.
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

// Started detached by doConnect, so a failure ends here as a log line and does not affect the
// connection. The hook, when set, replaces the replay from saved preferences.
QCoro::Task<void> TunnelProvider::applyPolicyOverrides()
{
    try {
        auto replay = m_reapplyPolicyOverrides
                          ? m_reapplyPolicyOverrides()
                          : PolicyProvider::reapplySavedCategoryOverrides(m_preferences);
        const int count = co_await std::move(replay);
        if (count > 0)
            log(QStringLiteral("re-applied ") + QString::number(count) +
                QStringLiteral(" device policy override(s)"));
    } catch (...) {
        log(QStringLiteral("policy override re-apply failed: ") +
            describeException(std::current_exception()));
    }
}

// Reports its outcome through m_state and m_lastError. A text returned by the bridge, a timeout
// and an exception from the start call all end up in `failure` and take the same error path.
QCoro::Task<void> TunnelProvider::doConnect(RulesPtr splitRules)
{
    if (!hasSelection()) {
        enterError(QStringLiteral("No server selected"), false);
        co_return;
    }
    // Disconnected and error pass this check, so a failed attempt can be repeated directly.
    if (m_state == TunnelState::connecting || m_state == TunnelState::connected ||
        m_state == TunnelState::disconnecting) {
        log(QStringLiteral("connect ignored — state is TunnelState.") + tunnelStateName(m_state));
        co_return;
    }
    // An earlier error may have left the stream running; its frames could change m_state while
    // this attempt is prepared.
    cancelStatsStream();

    // May move the active index through selectConfig, so the selection is checked again
    // afterwards.
    co_await resolveDialTarget();
    if (!hasSelection()) {
        enterError(QStringLiteral("No server selected"), false);
        co_return;
    }

    m_state = TunnelState::connecting;
    // Read by onSystemEvent to judge whether a connecting state has lasted too long.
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
    // A copy, because the list may be replaced during the waits below.
    const TunnelConfig selected = m_configs[size_t(m_activeIndex)].config;

    // Rules passed by the caller win over the provider's. With neither, the split tunnel changes
    // stay unset.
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
    // The overrides go into a copy for this attempt; the entry in m_configs keeps its own values.
    const TunnelConfig effective = selected.copyWith(changes);
    // What was dialled, for the error report: the saved server and SNI of this attempt.
    const QString dialledServer = selected.server();
    const QString dialledSni = selected.sni();

    // Read once, so that the call made and the timeout text agree even if the setting changes
    // during the wait.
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
        // Two levels: no outer value is a timeout, an outer value holding nothing is success, and
        // a held text is the error.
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
        // Detached, so the replay does not hold up the switch to connected.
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
        // The push above suspends, so the state may have changed; a tunnel that is no longer
        // connected gets no stream.
        if (m_state == TunnelState::connected)
            startStatsStream();
        co_return;
    }

    log(QStringLiteral("ERROR: ") + *failure);
    // Comes before the callback, which therefore runs with the error state already set.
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
    // A frame reporting a live tunnel would turn disconnecting back into connected, so the stream
    // goes before the stop is requested.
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

// Tries the pinned server, then the lowest measured latency, then the current selection, and
// finally index 0. The choice is delivered through selectConfig.
QCoro::Task<void> TunnelProvider::resolveDialTarget()
{
    if (m_configs.empty())
        co_return;
    if (m_pinnedServer) {
        const QString pin = *m_pinnedServer;
        // The pin is matched by server text, so it survives a re-sorted list; the first match
        // wins.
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
    // Without a usable measurement the dial does not wait for one: the sweep runs in the
    // background and its results serve later choices.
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
    // With index 0 active at 120 ms and index 1 at 45 ms, the pick is 1 and the selection moves.
    if (pick != m_activeIndex) {
        log(QStringLiteral("auto-picked node index ") + QString::number(pick) +
            QStringLiteral(" (") + m_configs[size_t(pick)].config.server() + QStringLiteral(", ") +
            QString::number(m_latencies.value(pick)) + QStringLiteral("ms) over ") +
            QString::number(m_activeIndex));
        co_await selectConfig(pick);
    }
}
