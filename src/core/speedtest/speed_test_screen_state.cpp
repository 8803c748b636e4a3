/*
 * Drives a series of speed tests as one coroutine: _runTest goes through the servers, switches the
 * tunnel where needed and awaits runOne for each test. The run's signals update the shown state,
 * and m_watch wakes the series when a test closes or is stopped. Since the object may be
 * destroyed, or the series stopped or replaced, during a wait, the code checks again after
 * waiting: `self` and m_destroying for the object, m_running and m_series for the series.
 */
#include "speedtest/speed_test_screen_state.h"

#include "l10n/app_localizations.h"
#include "lock/lock_provider.h"
#include "routing/split_tunnel_provider.h"
#include "speedtest/speed_test_screen_rules.h"
#include "speedtest/speed_test_service.h"
#include "tunnel/tunnel_provider.h"
#include "util/async.h"

#include <QPointer>
#include <QTimer>

#include <QCoroTimer>

namespace {
bool isConnected(const TunnelProvider &tunnel)
{
    return tunnel.state() == TunnelState::connected;
}
} // namespace

SpeedTestScreenState::SpeedTestScreenState(TunnelProvider &tunnel, SpeedTestService &service,
                                           SpeedTestSeriesTimings timings, QObject *parent)
    : QObject(parent)
    , m_tunnel(tunnel)
    , m_service(service)
    , m_timings(timings)
{
}

SpeedTestScreenState::~SpeedTestScreenState()
{
    // A series waiting on its test ends here, without touching this object again.
    m_destroying = true;
    // m_destroying has to be set before this. A QPointer is cleared only in QObject's own
    // destructor, so a coroutine resumed here would still find `self` non-null.
    m_watch.setValue();
}

double SpeedTestScreenState::_globalProgress() const
{
    return SpeedTestScreenRules::_globalProgress(m_phase, m_fraction, m_position, m_length);
}

bool SpeedTestScreenState::canStart() const
{
    return !m_running && isConnected(m_tunnel);
}

// Does not look at the connection: _runTest checks that itself and answers with a message.
bool SpeedTestScreenState::canRunAll() const
{
    return !m_running && m_tunnel.configs().size() >= 2;
}

void SpeedTestScreenState::_loadHistory()
{
    m_history = m_service.loadHistory();
    m_historyLoading = false;
    emit changed();
}

void SpeedTestScreenState::clearHistory()
{
    m_service.clearHistory();
    _loadHistory();
}

// Lets go of the watched test without aborting it: the run moves to m_finishing, which keeps it
// alive until it closes, and the series is woken straight away.
void SpeedTestScreenState::_stopTest()
{
    if (m_run) {
        // Nobody watches it any more; it finishes on the wire and may still report its
        // result to the series it belongs to.
        QObject::disconnect(m_run.get(), &SpeedTestRun::progress, this, nullptr);
        QObject::disconnect(m_run.get(), &SpeedTestRun::closed, this, nullptr);
        // The raw pointer is taken before the move, which leaves m_run empty.
        SpeedTestRun *finishing = m_run.get();
        m_finishing.push_back(std::move(m_run));
        QObject::connect(finishing, &SpeedTestRun::closed, this, [this, finishing] {
            // Deleting the run from inside its own signal is left to the event loop.
            for (auto &run : m_finishing) {
                if (run.get() == finishing) {
                    run.release()->deleteLater();
                    break;
                }
            }
            // release() above left an empty slot; it is removed after the loop, so the vector does
            // not change while it is being walked.
            std::erase_if(m_finishing, [](const auto &run) { return !run; });
        });
    }
    m_running = false;
    m_stoppedSeries = m_series;
    m_phase = SpeedTestPhase::idle;
    m_position = 0;
    m_length = 0;
    // Comes after the fields above, so that the resumed series already finds m_running false and
    // its own number in m_stoppedSeries.
    m_watch.setValue();
    emit changed();
}

// Polls the tunnel's state, adding up the sleeps as the time waited. With the defaults that is at
// most 80 sleeps of 250 ms for 20,000 ms, and the state is looked at once more after the last
// sleep, before the limit is applied.
QCoro::Task<bool> SpeedTestScreenState::_waitForConnect()
{
    QPointer<SpeedTestScreenState> self(this);
    const auto limit = m_timings.connectLimit;
    const auto poll = m_timings.connectPoll;
    std::chrono::milliseconds waited{0};
    while (true) {
        if (!self || self->m_destroying)
            co_return false;
        if (isConnected(self->m_tunnel))
            co_return true;
        if (waited >= limit)
            co_return false;
        co_await QCoro::sleepFor(poll);
        waited += poll;
    }
}

QCoro::Task<void> SpeedTestScreenState::runOne(QString label, QString address, QString listen)
{
    QPointer<SpeedTestScreenState> self(this);
    const quint64 series = m_series;
    // Every test gets a fresh outcome. The coroutine waits on its local copy, so a later test that
    // replaces m_watch does not change what this one waits for.
    m_watch = SharedOutcome<void>();
    SharedOutcome<void> watch = m_watch;
    auto onResult = [self, series](const SpeedTestResult &result) {
        // A result of a stopped test whose series has been replaced belongs to nobody shown.
        if (!self || self->m_destroying || series != self->m_series)
            return;
        self->m_results.append(result);
        emit self->changed();
    };
    m_run = m_service.run(std::move(label), std::move(address), std::move(listen), onResult);
    SpeedTestRun *run = m_run.get();
    connect(run, &SpeedTestRun::progress, this, [this](const SpeedTestProgress &event) {
        m_phase = event.phase;
        m_rate = event.mbps;
        m_fraction = event.fraction;
        emit changed();
    });
    connect(run, &SpeedTestRun::closed, this, [watch]() mutable { watch.setValue(); });
    co_await watch;
    if (!self || self->m_destroying)
        co_return;
    // The run may be the one whose signal resumed this: it goes with the event loop.
    if (self->m_run.get() == run)
        self->m_run.release()->deleteLater();
}

// Nothing is awaited between the check of m_running and setting it below, so a second call cannot
// start a series alongside the first.
QCoro::Task<void> SpeedTestScreenState::_runTest(bool allServers)
{
    if (m_running)
        co_return;
    QPointer<SpeedTestScreenState> self(this);
    const auto texts = AppLocalizations::current();
    if (!isConnected(m_tunnel)) {
        emit message(texts->speedTestNotConnected());
        co_return;
    }
    // Read while the tunnel is known to be connected; it stands in when a later lookup comes back
    // empty.
    const QString fallbackListen = SpeedTestService::resolveSocksListen();
    QList<TunnelConfig> servers;
    const QList<TunnelConfig> saved = m_tunnel.configs();
    if (allServers) {
        servers = saved;
    } else if (const qint64 active = m_tunnel.activeIndex();
               active >= 0 && active < qint64(saved.size())) {
        servers.append(saved.at(active));
    }
    if (servers.isEmpty()) {
        emit message(texts->speedTestNoServer());
        co_return;
    }
    // From here on, a late result of an earlier series no longer matches m_series and is dropped
    // by its callback. Numbers begin at 1, so the initial m_stoppedSeries of 0 matches no series.
    ++m_series;
    m_running = true;
    m_results.clear();
    m_phase = SpeedTestPhase::idle;
    m_rate = 0;
    m_fraction = 0;
    m_position = 0;
    m_length = int(servers.size());
    emit changed();
    const quint64 series = m_series;

    for (const TunnelConfig &config : servers) {
        ++self->m_position;
        emit self->changed();
        if (allServers) {
            // The list is read anew for each server, because it may have changed during the
            // previous test and the old indexes with it. The server text identifies the entry, and
            // the first match wins.
            const QList<TunnelConfig> now = self->m_tunnel.configs();
            qint64 index = -1;
            for (qsizetype i = 0; i < now.size(); ++i) {
                if (now.at(i).server() == config.server()) {
                    index = i;
                    break;
                }
            }
            if (index >= 0 && index != self->m_tunnel.activeIndex()) {
                TunnelProvider *tunnel = &self->m_tunnel;
                auto disconnecting = tunnel->disconnect();
                co_await std::move(disconnecting);
                if (!self || self->m_destroying)
                    co_return;
                auto selecting = tunnel->selectConfig(index);
                co_await std::move(selecting);
                if (!self || self->m_destroying)
                    co_return;
                // The connect is not awaited: its success is judged by the tunnel's state, within
                // the limit of _waitForConnect.
                startDetached(tunnel->connect(), QStringLiteral("[speed_test] connect"));
                auto waiting = self->_waitForConnect();
                const bool connected = co_await std::move(waiting);
                if (!self || self->m_destroying)
                    co_return;
                if (!self->m_running || self->m_series != series)
                    break;
                if (!connected)
                    continue; // skipped without a word
            }
        }
        QString listen = SpeedTestService::resolveSocksListen();
        if (listen.isEmpty())
            listen = fallbackListen;
        const QString label = TunnelProvider::configLabel(config);
        self->m_serverLabel = label;
        emit self->changed();
        auto testing = self->runOne(label, config.server(), listen);
        co_await std::move(testing);
        if (!self || self->m_destroying)
            co_return;
        if (!self->m_running || self->m_series != series)
            break;
    }
    // A Stop ended it, or a newer series took over: that one decides what shows.
    if (self->m_series != series)
        co_return;
    // A stop does not change m_series, so this second number is what tells a stopped series from
    // one that ran through.
    if (self->m_stoppedSeries == series) {
        // Stopped: the view stays at "Ready".
        self->_loadHistory();
        co_return;
    }
    self->m_running = false;
    self->m_phase = SpeedTestPhase::done;
    emit self->changed();
    self->_loadHistory();
}
