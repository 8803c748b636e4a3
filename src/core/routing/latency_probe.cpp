/*
 * Tests a list of servers with a fixed number of coroutine workers that share one run state. Each
 * worker takes the next index, tests that server under a time limit and records the outcome, until
 * the list ends or the callback answers false. The last worker to stop completes the shared
 * outcome that run() awaits, and run() then flushes the store.
 */
#include "routing/latency_probe.h"

#include "native/tavrin_bridge.h"
#include "routing/latency_store.h"
#include "routing/location_list_rules.h"
#include "util/async.h"
#include "util/shared_outcome.h"
#include "util/with_timeout.h"

#include <algorithm>
#include <memory>

namespace {
// Shared by pointer among the workers, so it lives until the last of them has let go of it.
struct ProbeRun
{
    QList<LocationServer> servers;
    qsizetype next = 0;
    int running = 0;
    LatencyStore *store = nullptr;
    LatencyProbe::Tester tester;
    LatencyProbeTimings timings;
    LatencyProbe::Measured measured;
    SharedOutcome<void> done;
};

// Turns a time-out or an exception into an ordinary result, so one bad server cannot end its
// worker and leave the running count above zero.
QCoro::Task<ConnectionTestResult> testOne(std::shared_ptr<ProbeRun> run, LocationServer server,
                                          QString sni)
{
    try {
        QCoro::Task<ConnectionTestResult> test =
            run->tester(server.host, sni, QStringLiteral("chrome"));
        QCoro::Task<std::optional<ConnectionTestResult>> limited =
            withTimeout(std::move(test), run->timings.testLimit);
        const std::optional<ConnectionTestResult> result = co_await std::move(limited);
        if (!result)
            co_return ConnectionTestResult::timedOut();
        co_return *result;
    } catch (...) {
        co_return ConnectionTestResult::failed();
    }
}

QCoro::Task<void> worker(std::shared_ptr<ProbeRun> run)
{
    for (;;) {
        // No co_await lies between reading and raising the index, so workers on one thread never
        // take the same server. The index may pass the end: 3 servers and 6 workers can leave it
        // at 9.
        const qsizetype i = run->next++;
        if (i >= run->servers.size())
            break;
        const LocationServer server = run->servers.at(i);
        const QString sni = LocationListRules::testServerName(server);
        if (sni.isEmpty()) {
            // Without an id there is nothing to record the result under.
            if (!server.id.isEmpty())
                run->store->record(server.id, -1);
            continue;
        }
        QCoro::Task<ConnectionTestResult> testing = testOne(run, server, sni);
        const ConnectionTestResult result = co_await std::move(testing);
        if (!server.id.isEmpty())
            run->store->record(server.id, LatencyProbe::latencyOf(result));
        // Asked only after a real test, not after a server skipped for want of a name.
        if (run->measured && !run->measured())
            break;
    }
    if (--run->running == 0)
        run->done.setValue();
}
} // namespace

LatencyProbe::Tester LatencyProbe::coreTester()
{
    return [](QString host, QString sni, QString fingerprint) {
        return TavrinBridge::testConnection(std::move(host), std::move(sni),
                                            std::move(fingerprint));
    };
}

QCoro::Task<void> LatencyProbe::run(QList<LocationServer> servers, LatencyStore &store,
                                    Tester tester, LatencyProbeTimings timings, Measured measured)
{
    auto probe = std::make_shared<ProbeRun>();
    for (LocationServer &server : servers)
        if (!server.host.isEmpty())
            probe->servers.append(std::move(server));
    if (probe->servers.isEmpty())
        co_return;
    probe->store = &store;
    probe->tester = tester ? std::move(tester) : coreTester();
    probe->timings = timings;
    probe->measured = std::move(measured);
    // A parallel of 0 or less still gives one worker; with none, the wait below would never end.
    const int workers = std::max(1, timings.parallel);
    // Set in full before the first start: a worker that finishes without suspending would
    // otherwise bring the count to zero while others are yet to start.
    probe->running = workers;
    for (int w = 0; w < workers; ++w)
        startDetached(worker(probe), QStringLiteral("[locations] probe worker"));
    const SharedOutcome<void> done = probe->done;
    co_await done;
    store.flush();
}

qint64 LatencyProbe::latencyOf(const ConnectionTestResult &result)
{
    // An error text outweighs any latency, while an empty one counts as no error; 0 ms is a valid
    // latency.
    if ((result.error && !result.error->isEmpty()) || result.latencyMs < 0)
        return -1;
    return result.latencyMs;
}
