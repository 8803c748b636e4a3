/*
 * Keeps the tunnel state in step with the core, the platform and the network, and measures server
 * latencies. Statistics frames adjust the state directly, while repeated empty frames or a resumed
 * app trigger a comparison with the platform. Regained connectivity and system wake can lead to a
 * reconnect through the same entry points a user's connect takes. Much of this resumes after a
 * wait, so results are checked against a generation number, an entry id or a guarded pointer
 * before they are applied.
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
#include "util/async.h"
#include "util/with_timeout.h"

#include <QPointer>

#include <algorithm>
#include <stdexcept>

namespace {
using tunnel_provider_detail::boolText;
using tunnel_provider_detail::log;
} // namespace

// ---------------------------------------------------------------- statistics

void TunnelProvider::cancelStatsStream()
{
    // Deletion is deferred because reconcileWithPlatform can get here from within onStatsFrame,
    // while the stream is still emitting.
    if (m_statsStream) {
        m_statsStream->disconnect(this);
        m_statsStream->deleteLater();
    }
    m_statsStream = nullptr;
}

// Drops the previous stream first, so that frames come from one source, and starts the count of
// empty frames afresh.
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
        // One or two empty frames are tolerated; the third in a row while connected asks the
        // platform. The count then starts over, so a further check needs three more.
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
    // A start time already set is kept, so a tunnel that passes through "reconnecting" and returns
    // still shows its original start.
    if (m_state == TunnelState::connected && !m_connectedSince)
        m_connectedSince = m_clock.now();
    // Leaving the error state takes a frame with connected set, which makes the stored message
    // outdated.
    if (previous == TunnelState::error && m_state != TunnelState::error) {
        log(QStringLiteral("error cleared — core reports ") + frame->connState);
        m_lastError.reset();
    }
    notify();
}

// A frame can raise the state but not take the tunnel down: connected=false returns the state
// unchanged, and the drop is left to doDisconnect or reconcileWithPlatform. With connected=true,
// "reconnecting" gives connecting and any other word gives connected, whatever the state was
// before.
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
    // Stopping first raises the generation, so a lookup from the previous run cannot set the flag
    // cleared next.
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

// A reconnect needs a loss followed by a recovery. The answers noNetwork, noNetwork, resolved give
// one attempt; resolved, resolved give none. The generation is the caller's at the start of the
// lookup and is compared after the wait.
QCoro::Task<void> TunnelProvider::checkConnectivity(quint64 generation)
{
    const NameLookup answer = co_await m_resolver->lookup(m_connectivityHost);
    if (generation != m_monitorGeneration)
        co_return;
    if (answer == NameLookup::noNetwork) {
        m_networkLost = true;
        co_return;
    }
    // A resolver that answers "no such name" shows a working network; the flag stays as it is.
    if (answer != NameLookup::resolved)
        co_return;
    if (!m_networkLost)
        co_return;
    // Cleared before the checks below, so one loss leads to at most one attempt, even when
    // automatic connection is off or the tunnel is still up.
    m_networkLost = false;
    if (m_autoConnect && m_state != TunnelState::connected && m_state != TunnelState::connecting) {
        log(QStringLiteral("Network recovered, reconnecting..."));
        startDetached(connect(), QStringLiteral("[tunnel_provider] reconnect"));
    }
}

// ---------------------------------------------------------------- reconciliation

QCoro::Task<void> TunnelProvider::reconcileWithPlatform()
{
    // A running connect or disconnect is about to set the state itself; the platform's answer
    // halfway through would compete with it.
    if (m_connect.inFlight() || m_disconnect.inFlight())
        co_return;
    try {
        // Nothing suspends between this reading and the switch, so the state compared is also the
        // state acted on.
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
            // The stream goes first, so that its frames cannot set the state back to connected.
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

// The tunnel may have been started or stopped from outside while the app was in the background.
// Other lifecycle states are ignored.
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
    // Connecting without a connect in flight can come from a "reconnecting" frame. Time counts
    // from the last attempt made by doConnect: with a threshold of 10000 ms, 9999 ms gives false
    // and 10000 ms gives true.
    return !connectInFlight && state == TunnelState::connecting && connectStartedAt &&
           connectStartedAt->msecsTo(now) >= after.count();
}

void TunnelProvider::bindSystemEvents(SystemEventService &service)
{
    // Drops the earlier connection, so binding again does not deliver an event twice.
    QObject::disconnect(m_systemEvents);
    m_systemEvents = QObject::connect(&service, &SystemEventService::event, this,
                                      &TunnelProvider::onSystemEvent);
}

// A wake goes straight to handleWake, while a return to the foreground does so only for a
// connecting state that has lasted too long.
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
        // Also drops the answer of a lookup still running; a later connect starts the monitor
        // again.
        stopConnectivityMonitor();
        break;
    }
}

// Tears the session down, resets networking and dials again. Requests arriving during another
// cycle or a connect are dropped, not queued. The reason is taken by value because the task runs
// detached across several waits.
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
    // From here waitForWakeCycle has something to wait on, until the end of this method clears it.
    m_wakeCycle.emplace();
    try {
        log(QStringLiteral("system ") + reason + QStringLiteral(" — recovering tunnel (state=") +
            tunnelStateName(m_state) + QStringLiteral(", autoConnect=") + boolText(m_autoConnect) +
            QStringLiteral(", hasConfig=") + boolText(hasSelection()) + u')');
        // Taken before the teardown, which changes m_state. Error counts as active because the
        // core may still hold a tunnel after a failed stop.
        const bool active = m_state == TunnelState::connected ||
                            m_state == TunnelState::connecting || m_state == TunnelState::error;
        if (!active) {
            log(QStringLiteral("nothing to recover — state=") + tunnelStateName(m_state) +
                QStringLiteral(" is not an active session"));
        } else {
            QCoro::Task<void> stopping = disconnectWith();
            co_await std::move(stopping);
            log(QStringLiteral("wake: previous session torn down"));
        }
        co_await TavrinBridge::recoverNetworking();
        // The selection is read again after the waits. Null rules make doConnect use the
        // provider's current ones.
        if (active && hasSelection()) {
            QCoro::Task<void> reconnecting = connectWith(nullptr);
            co_await std::move(reconnecting);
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
    // Callers that waited for the cycle go on now, in the order they came.
    SharedOutcome<void> finished = *m_wakeCycle;
    // Emptied before the waiters are released, because each tests this member again when it
    // resumes. The copy above still carries the outcome.
    m_wakeCycle.reset();
    finished.setValue();
}

QCoro::Task<void> TunnelProvider::waitForWakeCycle()
{
    // A loop, since another cycle may have begun by the time this caller resumes. The local copy
    // outlasts the reset of the member.
    while (m_wakeCycle) {
        const SharedOutcome<void> running = *m_wakeCycle;
        co_await running;
    }
}

// ---------------------------------------------------------------- automatic connection

void TunnelProvider::watchArmedAutoConnect()
{
    // Stopping before starting gives the watchdog a full interval again; a disposed holder is left
    // with it stopped.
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
    // Any decision other than notArmed uses up the arming, even one that does not connect. The
    // flag falls before the wait, so a second call meanwhile finds it cleared.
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
        // The empty function is a placeholder: the sweep in flight is the one awaited.
        co_await m_sweep.run({});
        co_return;
    }
    // A probe outlives a holder destroyed meanwhile (sign-out, shutdown): nothing of it may
    // touch the holder when it ends.
    const QPointer<TunnelProvider> alive(this);
    // The error is held back so that listeners are notified first, then rethrown to the caller.
    bool failed = false;
    std::exception_ptr error;
    try {
        auto flight = m_sweep.run([this] { return runSweep(); });
        co_await std::move(flight);
    } catch (...) {
        failed = true;
        error = std::current_exception();
    }
    if (!alive)
        co_return;
    // After the sweep slot is free, so that listeners see it ended.
    notify();
    if (failed)
        std::rethrow_exception(error);
}

QCoro::Task<void> TunnelProvider::runSweep()
{
    // Announces the start from inside the flight, as the counterpart of the notification
    // pingAllServers sends at the end.
    notify();
    co_await sweepLatencies();
}

// Probes one server at a time and publishes after each, so early results show before the sweep
// ends. With 8 servers and a limit of 5 s it can take about 40 s.
QCoro::Task<void> TunnelProvider::sweepLatencies()
{
    const QPointer<TunnelProvider> alive(this);
    for (int index = 0; index < int(m_configs.size()); ++index) {
        // Copied because the list can change during the probe; `c` refers to this copy, not to the
        // list.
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
        if (!alive)
            co_return;
        // The list may have been replaced or re-sorted during the probe: the result belongs to
        // the probed configuration wherever it is now, and is dropped when it is gone.
        const int now = indexOfId(probed.id);
        // Latencies are keyed by current position: an entry probed at index 2 and since moved to 0
        // is stored under 0.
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

// One failed probe does not discard a good measurement: a positive latency stays, anything else
// ends as -1, which autoPickIndex skips.
void TunnelProvider::failedProbe(int index, const QString &message)
{
    const std::optional<qint64> previous =
        m_latencies.contains(index) ? std::optional(m_latencies.value(index)) : std::nullopt;
    // A previous 80 is kept. A previous 0 gives -1 here, differs from it and is overwritten. A
    // previous -1 equals it and returns early, unchanged.
    const qint64 keep = previous && *previous > 0 ? *previous : -1;
    if (previous && *previous == keep) {
        log(QStringLiteral("probe ") + QString::number(index) + QStringLiteral(" failed (") +
            message + QStringLiteral("); keeping last known ") + QString::number(keep) +
            QStringLiteral("ms"));
        return;
    }
    m_latencies.insert(index, -1);
}

// Returns the index with the lowest non-negative latency, or -1 if there is none. With -1, 90, 40
// and 40 the result is 2: the strict comparison leaves a tie with the lower index.
int TunnelProvider::autoPickIndex() const
{
    int candidate = -1;
    qint64 best = 0;
    for (int i = 0; i < int(m_configs.size()); ++i) {
        const auto it = m_latencies.constFind(i);
        if (it == m_latencies.constEnd() || *it < 0)
            continue;
        // The test for a missing candidate lets the first usable entry in, as `best` holds no
        // measurement yet.
        if (candidate < 0 || *it < best) {
            candidate = i;
            best = *it;
        }
    }
    return candidate;
}
