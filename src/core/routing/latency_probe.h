#pragma once

#include "controlplane/records/location_server.h"
#include "tunnel/connection_test_result.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>

class LatencyStore;

// How the locations probe paces itself.
struct LatencyProbeTimings
{
    // A test not answered within this counts as a time-out.
    std::chrono::milliseconds testLimit = std::chrono::seconds(6);
    // Tests running at once.
    int parallel = 6;
};

// Measures the latency of a list of servers with the core's connection test, a few at a time,
// and records every result into a latency store as it arrives.
class LatencyProbe final
{
public:
    using Tester = std::function<QCoro::Task<ConnectionTestResult>(QString host, QString sni,
                                                                   QString fingerprint)>;
    // Called on the main thread after each recorded test; answering false stops that worker.
    using Measured = std::function<bool()>;

    // The native core's connection test on a background worker.
    static Tester coreTester();
    // Completes when every worker has stopped. Servers without a host are skipped; one without a
    // name to test with is recorded as -1 untested. `store` must outlive the run.
    static QCoro::Task<void> run(QList<LocationServer> servers, LatencyStore &store, Tester tester,
                                 LatencyProbeTimings timings, Measured measured);
    // -1 for a failed test, else its latency.
    static qint64 latencyOf(const ConnectionTestResult &result);
};
