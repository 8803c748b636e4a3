#include "account/account_config_binder_state.h"

#include "account/account_provider.h"
#include "account/tunnel_configs_from_server_config.h"
#include "lock/lock_provider.h"
#include "native/tavrin_bridge.h"
#include "routing/latency_store.h"
#include "routing/split_tunnel_provider.h"
#include "system/client_log.h"
#include "tunnel/tunnel_provider.h"
#include "util/async.h"

#include <algorithm>

namespace {
using Json = nlohmann::ordered_json;

std::optional<TunnelConfig> withServer(const QList<TunnelConfig> &list, const QString &server)
{
    const auto it = std::find_if(list.cbegin(), list.cend(), [&](const TunnelConfig &config) {
        return config.server() == server;
    });
    return it == list.cend() ? std::nullopt : std::optional<TunnelConfig>(*it);
}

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
    connect(&m_refreshTimer, &QTimer::timeout, this, [this] {
        if (m_shown)
            startRefresh();
    });
}

AccountConfigBinderState::~AccountConfigBinderState()
{
    if (m_shown)
        dispose();
}

void AccountConfigBinderState::initState()
{
    m_shown = true;
    if (m_lifecycle)
        m_lifecycleConnection = connect(m_lifecycle, &AppLifecycle::stateChanged, this,
                                        &AccountConfigBinderState::didChangeAppLifecycleState);
    QTimer::singleShot(0, this, &AccountConfigBinderState::onFirstFrame);
}

void AccountConfigBinderState::onFirstFrame()
{
    if (!m_shown)
        return;
    startDetached(_applyIfReady(), QStringLiteral("account configuration apply"));
    startRefresh();
    m_account.startConfigStream();
}

void AccountConfigBinderState::didChangeDependencies()
{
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
    startDetached(m_account.refreshConfig(), QStringLiteral("account configuration refresh"));
}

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
    if (tag != lastAppliedTag)
        return true;
    for (const QString &server : servedServers) {
        if (!held(server))
            return true;
    }
    return servedServers.isEmpty() && anyManaged();
}

void AccountConfigBinderState::describeHeld(const Json &config, const LocationSelection &selection)
{
    const QString selectionKey = QString::fromStdString(selection.toJson().dump());
    // The entity tag names the document exactly; without one the configuration is read again.
    const QString etag = m_account.configEtag().value_or(QString());
    const QString key = etag.isEmpty() ? QString() : etag + u'#' + selectionKey;
    if (!key.isEmpty() && key == m_heldKey)
        return;
    m_heldKey = key;
    m_heldTag = _etagFor(config, selectionKey);
    m_heldServers.clear();
    for (const TunnelConfig &served : tunnelConfigsFromServerConfig(config, selection))
        m_heldServers.append(served.server());
}

QCoro::Task<void> AccountConfigBinderState::_applyIfReady()
{
    if (m_applying)
        co_return;
    const std::optional<Json> &held = m_account.serverConfig();
    if (!held) {
        askForMissingConfig();
        co_return;
    }
    m_lastMissingConfigAsk.reset();
    m_missingConfigRetry = m_timings.missingConfigRetryFirst;

    // Every tunnel notification (each probe of a sweep, every second while connected) comes here:
    // the decision uses a description of the configuration worked out once per document and the
    // tunnel holder's managed set, and the configurations are built only to be applied.
    const LocationSelection selection = m_account.locationSelection();
    describeHeld(*held, selection);
    std::optional<QSet<QString>> previousServers;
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
        return std::any_of(configs.cbegin(), configs.cend(), [this](const TunnelConfig &config) {
            return m_tunnel.isManaged(config.server());
        });
    };
    if (!_shouldApply(m_heldTag, m_lastAppliedTag, m_heldServers, holds, anyManaged))
        co_return;

    const QString tag = m_heldTag;
    QList<TunnelConfig> served = tunnelConfigsFromServerConfig(*held, selection);
    QList<TunnelConfig> previous = m_tunnel.configs();
    QPointer<AccountConfigBinderState> self(this);
    TunnelProvider &tunnel = m_tunnel;
    LatencyStore &latencies = m_latencies;
    m_applying = true;
    try {
        auto sync = tunnel.syncManagedConfigs(served);
        co_await std::move(sync);
        if (self)
            m_lastAppliedTag = tag;
        auto hotApply =
            _hotApplyStrategies(tunnel, latencies, std::move(previous), std::move(served));
        co_await std::move(hotApply);
        startDetached(tunnel.tryAutoConnect(), QStringLiteral("automatic connection"));
    } catch (...) {
        if (self)
            m_applying = false;
        throw;
    }
    if (self)
        m_applying = false;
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
    const std::optional<TunnelConfig> before = withServer(previous, server);
    if (before && strategiesText(before->strategies()) == strategiesText(next->strategies()))
        co_return;
    std::vector<Json> strategies = next->strategies();
    if (latencies.hasMeasurements())
        strategies = latencies.ordered(strategies);
    const auto failure =
        TavrinBridge::updateStrategies(QString::fromStdString(strategiesText(strategies)));
    if (!failure)
        clientLog(QStringLiteral("hot-applied %1 strategies for %2 into the running tunnel")
                      .arg(strategies.size())
                      .arg(server));
    else
        clientLog(u"hot-apply of strategies for " + server + u" failed: " + *failure);
}
