#pragma once

#include "platform/app_lifecycle.h"
#include "tunnel/tunnel_config.h"
#include "util/clock.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

class AccountProvider;
class LocationSelection;
class LatencyStore;
class TunnelProvider;

struct AccountConfigBinderTimings
{
    std::chrono::milliseconds refreshInterval = std::chrono::seconds(300);
    // While no configuration is held, the binder asks for one at most this often, doubling up
    // to the last after each fruitless ask (tunnel notifications arrive every second).
    std::chrono::milliseconds missingConfigRetryFirst = std::chrono::seconds(1);
    std::chrono::milliseconds missingConfigRetryMax = std::chrono::seconds(30);
};

// Connects the account's verified configuration to the tunnel while the main screen is shown:
// keeps the configuration fresh, turns each new one into managed tunnel configurations, updates
// the strategies of a running tunnel in place and lets the tunnel holder connect automatically.
// The widget that shows the main screen owns one and forwards its lifecycle to it.
class AccountConfigBinderState final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountConfigBinderState)

public:
    AccountConfigBinderState(AccountProvider &account, TunnelProvider &tunnel,
                             AppLifecycle *lifecycle, LatencyStore &latencies,
                             AccountConfigBinderTimings timings = {},
                             const Clock &clock = Clock::system(), QObject *parent = nullptr);
    ~AccountConfigBinderState() override;

    // The screen was created: listen to the lifecycle; the first frame then applies what is
    // held and starts a refresh and the event stream.
    void initState();
    // First time: listen to both holders. Every time: restart the periodic refresh.
    void didChangeDependencies();
    void didChangeAppLifecycleState(AppLifecycleState state);
    // The screen goes: stop listening, the timer and the event stream.
    void dispose();

    bool applying() const { return m_applying; }
    bool refreshTimerActive() const { return m_refreshTimer.isActive(); }
    // An ask of the binder's own is being answered.
    bool refreshInFlight() const { return m_refreshing; }
    const std::optional<QString> &lastAppliedTag() const { return m_lastAppliedTag; }

    // Hands the held configuration to the tunnel holder when it is new to it.
    QCoro::Task<void> _applyIfReady();
    // The text that decides whether a configuration was applied already: the configuration's
    // own tag and the selection that shaped its token fields.
    static QString _etagFor(const nlohmann::ordered_json &config, const QString &selectionKey);
    // Whether a configuration with `tag` must be handed over: it is new, it serves a server the
    // tunnel holder does not hold, or it serves nothing while managed configurations remain.
    static bool _shouldApply(const QString &tag, const std::optional<QString> &lastAppliedTag,
                             const QStringList &servedServers,
                             const std::function<bool(const QString &)> &held,
                             const std::function<bool()> &anyManaged);
    // Pushes changed strategies of the selected server into a running tunnel.
    static QCoro::Task<void> _hotApplyStrategies(TunnelProvider &tunnel, LatencyStore &latencies,
                                                 QList<TunnelConfig> previous,
                                                 QList<TunnelConfig> served);

private:
    void _restartTimer();
    void _onAccountChange();
    void _onTunnelChange();
    void onFirstFrame();
    // Asks the account holder for the configuration, unless an ask of the binder's own is still
    // being answered (the first frame, the timer, a resume and a missing configuration may all
    // ask at once).
    void startRefresh();
    QCoro::Task<void> refreshOnce();
    void askForMissingConfig();
    QCoro::Task<bool> describeHeld(const nlohmann::ordered_json &config,
                                   const LocationSelection &selection);
    bool heldServersAreManaged();

    AccountProvider &m_account;
    TunnelProvider &m_tunnel;
    QPointer<AppLifecycle> m_lifecycle;
    LatencyStore &m_latencies;
    AccountConfigBinderTimings m_timings;
    const Clock &m_clock;

    QTimer m_refreshTimer;
    std::optional<QString> m_lastAppliedTag;
    bool m_listening = false;
    bool m_applying = false;
    bool m_shown = false;
    bool m_refreshing = false;
    QMetaObject::Connection m_lifecycleConnection;
    QMetaObject::Connection m_accountConnection;
    QMetaObject::Connection m_tunnelConnection;

    // A trigger came while an application ran; it is taken up when that one ends.
    bool m_applyAgain = false;

    // The held configuration as the apply decision needs it, worked out on a worker once for
    // the document and selection named by m_heldKey.
    QString m_heldKey;
    QString m_heldTag;
    QList<TunnelConfig> m_heldServed;
    QStringList m_heldServers;
    // The tunnel holder's managed set (its revision) in which every held server was found.
    std::optional<quint64> m_heldServersManagedAt;

    std::optional<QDateTime> m_lastMissingConfigAsk;
    std::chrono::milliseconds m_missingConfigRetry;
};
