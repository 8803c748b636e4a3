/*
 * Keeps the tunnel's managed configurations in step with the configuration held by the account.
 * The first frame, the periodic timer, a resume and a missing configuration start a refresh, while
 * a change signal from either holder starts an apply. An apply describes the held document on a
 * worker, decides whether the tunnel needs it, hands it over and then updates the strategies of a
 * running tunnel. The work runs in coroutines that can outlast this object, so flags keep them
 * from overlapping and a QPointer is checked after a wait before members are used. Signals and the
 * timer are set up by initState() and didChangeDependencies() and ended by dispose().
 */
#include "account/account_config_binder_state.h"

#include "account/account_provider.h"
#include "account/tunnel_configs_from_server_config.h"
#include "lock/lock_provider.h"
#include "native/tavrin_bridge.h"
#include "routing/latency_store.h"
#include "routing/split_tunnel_provider.h"
#include "system/client_log.h"
#include "tunnel/tunnel_provider.h"
#include "tunnel/tunnel_store_error.h"
#include "util/async.h"

#include <QSet>

#include <algorithm>

namespace {
using Json = nlohmann::ordered_json;

// Returns a copy of the first entry for the server, or nothing, so the result does not depend on
// the list staying alive.
std::optional<TunnelConfig> withServer(const QList<TunnelConfig> &list, const QString &server)
{
    const auto it = std::find_if(list.cbegin(), list.cend(), [&](const TunnelConfig &config) {
        return config.server() == server;
    });
    return it == list.cend() ? std::nullopt : std::optional<TunnelConfig>(*it);
}

// The ordered JSON type keeps keys and entries in their given order, so two lists with the same
// strategies in a different order give different texts.
std::string strategiesText(const std::vector<Json> &strategies)
{
    return Json(strategies).dump();
}
} // namespace

AccountConfigBinderState::AccountConfigBinderState(AccountProvider &account, TunnelProvider &tunnel,
                                                   AppLifecycle *lifecycle, LatencyStore &latencies,
                                                   AccountConfigBinderTimings timings,
                                                   const Clock &clock, QObject *parent)
    : QObject(parent)
    , m_account(account)
    , m_tunnel(tunnel)
    , m_lifecycle(lifecycle)
    , m_latencies(latencies)
    , m_timings(timings)
    , m_clock(clock)
    , m_missingConfigRetry(timings.missingConfigRetryFirst)
{
    // This only wires the timer; it starts ticking with the first didChangeDependencies().
    connect(&m_refreshTimer, &QTimer::timeout, this, [this] {
        if (m_shown)
            startRefresh();
    });
}

AccountConfigBinderState::~AccountConfigBinderState()
{
    // dispose() is skipped when it has already run or when initState() was never called.
    if (m_shown)
        dispose();
}

void AccountConfigBinderState::initState()
{
    m_shown = true;
    if (m_lifecycle)
        m_lifecycleConnection = connect(m_lifecycle, &AppLifecycle::stateChanged, this,
                                        &AccountConfigBinderState::didChangeAppLifecycleState);
    // A zero timer fires once control is back in the event loop, after the caller has finished
    // setting up. The screen may be disposed by then, which is why onFirstFrame() checks m_shown.
    QTimer::singleShot(0, this, &AccountConfigBinderState::onFirstFrame);
}

void AccountConfigBinderState::onFirstFrame()
{
    if (!m_shown)
        return;
    // The refresh below is this frame's ask for a configuration: the apply, finding none held,
    // must not send a second one.
    m_lastMissingConfigAsk = m_clock.now();
    startDetached(_applyIfReady(), QStringLiteral("account configuration apply"));
    startRefresh();
    m_account.startConfigStream();
}

void AccountConfigBinderState::didChangeDependencies()
{
    // Signals are connected once, because a second connection would run each handler twice per
    // change. dispose() clears the flag, so a later call connects again.
    if (!m_listening) {
        m_listening = true;
        m_accountConnection = connect(&m_account, &AccountProvider::changed, this,
                                      &AccountConfigBinderState::_onAccountChange);
        m_tunnelConnection = connect(&m_tunnel, &TunnelProvider::changed, this,
                                     &AccountConfigBinderState::_onTunnelChange);
    }
    _restartTimer();
}

void AccountConfigBinderState::_restartTimer()
{
    m_refreshTimer.stop();
    m_refreshTimer.start(m_timings.refreshInterval);
}

// A resume catches up on whatever changed while the app was away and reopens the event stream that
// pausing closed. States other than the three named leave the stream as it is.
void AccountConfigBinderState::didChangeAppLifecycleState(AppLifecycleState state)
{
    switch (state) {
    case AppLifecycleState::resumed:
        startRefresh();
        startDetached(m_account.refreshMe(), QStringLiteral("account record refresh"));
        startDetached(m_account.refreshSubscription(), QStringLiteral("subscription refresh"));
        m_account.startConfigStream();
        break;
    case AppLifecycleState::paused:
    case AppLifecycleState::detached:
        m_account.stopConfigStream();
        break;
    default:
        break;
    }
}

void AccountConfigBinderState::dispose()
{
    // Cleared first, so that a holder's signal or a timer tick arriving during the steps below
    // finds its handler doing nothing. Coroutines already running are not stopped here.
    m_shown = false;
    disconnect(m_lifecycleConnection);
    m_refreshTimer.stop();
    m_account.stopConfigStream();
    disconnect(m_accountConnection);
    disconnect(m_tunnelConnection);
    m_listening = false;
}

void AccountConfigBinderState::_onAccountChange()
{
    if (m_shown)
        startDetached(_applyIfReady(), QStringLiteral("account configuration apply"));
}

void AccountConfigBinderState::_onTunnelChange()
{
    if (m_shown)
        startDetached(_applyIfReady(), QStringLiteral("account configuration apply"));
}

void AccountConfigBinderState::startRefresh()
{
    if (m_refreshing)
        return;
    // Set before the coroutine is started, because refreshOnce() may finish without suspending and
    // clear the flag before startDetached() returns.
    m_refreshing = true;
    startDetached(refreshOnce(), QStringLiteral("account configuration refresh"));
}

// The failure is kept aside so that the in-flight flag is cleared on both outcomes, and is then
// rethrown to the detached runner. Without the clearing, one failed refresh would block each later
// one. The binder may be gone after the wait, so the flag is touched only through the guard.
QCoro::Task<void> AccountConfigBinderState::refreshOnce()
{
    QPointer<AccountConfigBinderState> self(this);
    std::exception_ptr failure;
    try {
        auto refreshing = m_account.refreshConfig();
        const RefreshReport report = co_await std::move(refreshing);
        Q_UNUSED(report);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self)
        m_refreshing = false;
    if (failure)
        std::rethrow_exception(failure);
}

// The first ask goes out at once and leaves the interval alone; each later one that is due doubles
// it. With the default timings the waits between asks are 1, 2, 4, 8, 16 and then 30 seconds,
// since 32 is capped. After onFirstFrame() has noted its own ask, the first one from here has to
// wait the initial second.
void AccountConfigBinderState::askForMissingConfig()
{
    const QDateTime now = m_clock.now();
    if (m_lastMissingConfigAsk &&
        m_lastMissingConfigAsk->msecsTo(now) < qint64(m_missingConfigRetry.count()))
        return;
    if (m_lastMissingConfigAsk)
        m_missingConfigRetry = std::min(m_missingConfigRetry * 2, m_timings.missingConfigRetryMax);
    m_lastMissingConfigAsk = now;
    startRefresh();
}

// The selection is part of the tag because the same document gives different tunnel configurations
// for another selection. Document tag "a" with selection key "s" gives "a#s".
QString AccountConfigBinderState::_etagFor(const Json &config, const QString &selectionKey)
{
    return serverConfigTag(config) + u'#' + selectionKey;
}

bool AccountConfigBinderState::_shouldApply(const QString &tag,
                                            const std::optional<QString> &lastAppliedTag,
                                            const QStringList &servedServers,
                                            const std::function<bool(const QString &)> &held,
                                            const std::function<bool()> &anyManaged)
{
    // Before the first application there is no last tag, and an empty optional differs from any
    // text, so the configuration is handed over.
    if (tag != lastAppliedTag)
        return true;
    for (const QString &server : servedServers) {
        if (!held(server))
            return true;
    }
    // An empty server list passes the loop above without a finding. Handing it over is then needed
    // only to clear managed configurations that remain.
    return servedServers.isEmpty() && anyManaged();
}

// False when the binder went away meanwhile.
QCoro::Task<bool> AccountConfigBinderState::describeHeld(const Json &config,
                                                         const LocationSelection &selection)
{
    // The key joins the document's revision and the selection, so a notification that changes
    // neither returns here without copying the document or using the worker.
    const QString selectionKey = QString::fromStdString(selection.toJson().dump());
    const QString key = QString::number(m_account.serverConfigRevision()) + u'#' + selectionKey;
    if (key == m_heldKey)
        co_return true;
    // Thousands of nodes take a while to turn into configurations: a worker does it.
    struct Description
    {
        QString tag;
        QList<TunnelConfig> served;
    };
    QPointer<AccountConfigBinderState> self(this);
    // Init-captures: a copied reference parameter would be a const member, copied at each move.
    auto describing =
        onWorker([config = Json(config), selection = LocationSelection(selection), selectionKey] {
            return Description{_etagFor(config, selectionKey),
                               tunnelConfigsFromServerConfig(config, selection)};
        });
    Description described = co_await std::move(describing);
    if (!self)
        co_return false;
    // The held fields are replaced together with no suspension in between, so they describe one
    // document and one selection. The managed-set mark is dropped because it was earned by the
    // previous server list.
    m_heldKey = key;
    m_heldTag = std::move(described.tag);
    m_heldServed = std::move(described.served);
    m_heldServers.clear();
    for (const TunnelConfig &served : std::as_const(m_heldServed))
        m_heldServers.append(served.server());
    m_heldServersManagedAt.reset();
    co_return true;
}

// Every tunnel notification (each probe of a sweep, every second while connected) asks this:
// once every held server was found managed, the answer holds until the managed set changes.
bool AccountConfigBinderState::heldServersAreManaged()
{
    if (m_heldServers.isEmpty())
        return false; // serving nothing is decided by what the tunnel holder still manages
    const quint64 revision = m_tunnel.managedRevision();
    if (m_heldServersManagedAt == revision)
        return true;
    const bool all =
        std::all_of(m_heldServers.cbegin(), m_heldServers.cend(),
                    [this](const QString &server) { return m_tunnel.isManaged(server); });
    // Only a positive answer is remembered. A missing server is looked up again next time.
    if (all)
        m_heldServersManagedAt = revision;
    return all;
}

// One application runs at a time. Triggers that come meanwhile only set m_applyAgain, so five of
// them lead to a single further run, which works with the state held by then.
QCoro::Task<void> AccountConfigBinderState::_applyIfReady()
{
    if (m_applying) {
        m_applyAgain = true;
        co_return;
    }
    // The tear-down resets the tunnel holder, whose notification must not put the leaving
    // account's configurations back.
    if (m_account.tearingDown())
        co_return;
    const std::optional<Json> &held = m_account.serverConfig();
    if (!held) {
        askForMissingConfig();
        co_return;
    }
    // A configuration is held, so the back-off starts over: if it is lost later, the next ask goes
    // out at once.
    m_lastMissingConfigAsk.reset();
    m_missingConfigRetry = m_timings.missingConfigRetryFirst;

    QPointer<AccountConfigBinderState> self(this);
    // Local references are used after the later waits, when the binder and its members may be
    // gone. The tunnel holder and the latency store must therefore outlive this coroutine.
    TunnelProvider &tunnel = m_tunnel;
    LatencyStore &latencies = m_latencies;
    m_applying = true;
    m_applyAgain = false;
    try {
        auto describing = describeHeld(*held, m_account.locationSelection());
        const bool alive = co_await std::move(describing);
        if (!alive)
            co_return;
        // The account may have begun its tear-down or dropped the configuration while the worker
        // ran, so the earlier checks are repeated before anything is handed over.
        if (m_account.tearingDown() || !m_account.serverConfig()) {
            m_applying = false;
            co_return;
        }

        std::optional<QSet<QString>> previousServers;
        // A server counts as held when it is managed or merely present among the tunnel's
        // configurations. The set of present servers is built at the first miss only and then
        // reused for the remaining ones.
        const auto holds = [this, &previousServers](const QString &server) {
            if (m_tunnel.isManaged(server))
                return true;
            if (!previousServers) {
                previousServers.emplace();
                for (const TunnelConfig &config : m_tunnel.configs())
                    previousServers->insert(config.server());
            }
            return previousServers->contains(server);
        };
        const auto anyManaged = [this] {
            const QList<TunnelConfig> configs = m_tunnel.configs();
            return std::any_of(configs.cbegin(), configs.cend(), [this](const TunnelConfig &c) {
                return m_tunnel.isManaged(c.server());
            });
        };
        // The cheap test comes first: with an unchanged tag and all servers known as managed,
        // nothing else is examined. An empty server list fails that test on purpose and is settled
        // by _shouldApply().
        const bool apply =
            (m_heldTag != m_lastAppliedTag || !heldServersAreManaged()) &&
            _shouldApply(m_heldTag, m_lastAppliedTag, m_heldServers, holds, anyManaged);
        if (apply) {
            // Copies live in the coroutine's frame and stay valid if the binder is destroyed
            // during the sync. The previous list has to be taken before the sync, because the
            // strategies are compared against it afterwards.
            const QString tag = m_heldTag;
            QList<TunnelConfig> served = m_heldServed;
            QList<TunnelConfig> previous = tunnel.configs();
            try {
                auto sync = tunnel.syncManagedConfigs(served);
                co_await std::move(sync);
            } catch (const TunnelStoreError &) {
                // In force for this run, and already in the log: applying it again on every
                // notification would only fail again.
            }
            // The tag is recorded after a store error too, which is what prevents the repeated
            // attempts. Other exceptions skip this line, so the next trigger tries again.
            if (self)
                m_lastAppliedTag = tag;
            auto hotApply =
                _hotApplyStrategies(tunnel, latencies, std::move(previous), std::move(served));
            co_await std::move(hotApply);
            startDetached(tunnel.tryAutoConnect(), QStringLiteral("automatic connection"));
        }
    } catch (...) {
        // Without this reset, later triggers would only set m_applyAgain and no application would
        // ever start again.
        if (self)
            m_applying = false;
        throw;
    }
    if (!self)
        co_return;
    m_applying = false;
    // The rerun starts only after m_applying is cleared; otherwise it would see itself as an
    // overlap and return.
    if (m_applyAgain && m_shown) {
        m_applyAgain = false;
        startDetached(_applyIfReady(), QStringLiteral("account configuration apply"));
    }
}

QCoro::Task<void> AccountConfigBinderState::_hotApplyStrategies(TunnelProvider &tunnel,
                                                                LatencyStore &latencies,
                                                                QList<TunnelConfig> previous,
                                                                QList<TunnelConfig> served)
{
    const TunnelState state = tunnel.state();
    if (state != TunnelState::connected && state != TunnelState::connecting)
        co_return;
    const std::optional<TunnelConfig> selected = tunnel.activeConfig();
    if (!selected)
        co_return;
    const QString server = selected->server();
    const std::optional<TunnelConfig> next = withServer(served, server);
    if (!next || next->strategies().empty())
        co_return;
    // The comparison uses the lists as served, before any reordering by latency, so new
    // measurements alone do not push strategies into the tunnel. A server that was absent before
    // has nothing to compare with and is pushed.
    const std::optional<TunnelConfig> before = withServer(previous, server);
    if (before && strategiesText(before->strategies()) == strategiesText(next->strategies()))
        co_return;
    std::vector<Json> strategies = next->strategies();
    if (latencies.hasMeasurements())
        strategies = latencies.ordered(strategies);
    // An empty result means success; otherwise it holds the error text, which is logged and not
    // thrown, so the automatic connection step still follows.
    const auto failure =
        TavrinBridge::updateStrategies(QString::fromStdString(strategiesText(strategies)));
    if (!failure)
        clientLog(QStringLiteral("hot-applied %1 strategies for %2 into the running tunnel")
                      .arg(strategies.size())
                      .arg(server));
    else
        clientLog(u"hot-apply of strategies for " + server + u" failed: " + *failure);
}
