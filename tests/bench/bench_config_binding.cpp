// The heaviest account work at scale: a signed configuration of 2,000 nodes in 60 countries is
// fetched and verified, bound into managed tunnel configurations, persisted, and swept for
// latencies (arguments: node and country counts), while a 1 ms timer on the main thread records how
// late it fires. Prints each step's time and its longest main-thread stall. Run by hand:
// build/bin/bench_config_binding
#include "account/account_config_binder_state.h"
#include "account/account_provider.h"
#include "account/device_id_service.h"
#include "account/tunnel_configs_from_server_config.h"
#include "control_plane_sim.h"
#include "controlplane/account_service.h"
#include "lock/lock_provider.h"
#include "routing/latency_store.h"
#include "routing/split_tunnel_provider.h"
#include "tunnel/tunnel_provider.h"
#include "util/async.h"

#include "support/await_task.h"
#include "support/fake_app_lifecycle.h"
#include "support/fake_device_info.h"
#include "support/memory_preference_store.h"
#include "support/memory_secure_store.h"
#include "support/stall_meter.h"
#include "support/stub_core.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace std::chrono_literals;

namespace {
void fillNodes(ControlPlaneSim &sim, int count, int countries)
{
    QList<SimNode> &nodes = sim.state().nodes();
    nodes.clear();
    for (int i = 0; i < count; ++i) {
        SimNode n;
        const int country = i % countries;
        n.country = QStringLiteral("C%1").arg(country, 2, 10, QLatin1Char('0'));
        n.id = QStringLiteral("n-%1-%2").arg(n.country).arg(i);
        n.region = QStringLiteral("Region %1").arg(country % 6);
        n.city = QStringLiteral("City %1").arg(i % (countries * 3));
        n.jurisdiction = n.country;
        n.hostname = n.id + QStringLiteral(".nodes.tavrin.test");
        n.coverSni = QStringLiteral("cdn.tavrin.test");
        n.score = 50 + i % 50;
        // Nothing listens here: every probe is refused at once, as a far node would time out.
        n.host = QStringLiteral("127.0.0.1:%1").arg(20000 + i);
        nodes.append(n);
    }
}

struct Step
{
    const char *name;
    double ms;
    double stallMs;
};
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qputenv("TAVRIN_TEST_BIN_DIR", QCoreApplication::applicationDirPath().toUtf8());
    StubCore core;
    if (!core.isLoaded()) {
        std::fprintf(stderr, "stand-in core not loaded: %s\n", qPrintable(core.loadError()));
        return 1;
    }
    core.reset();
    core.setMainThread();

    // The control plane is another machine: it runs on a thread of its own, so its work is not
    // counted as the client's.
    QThread serverThread;
    serverThread.start();
    QObject serverContext;
    serverContext.moveToThread(&serverThread);
    const auto onServer = [&](auto &&work) {
        QMetaObject::invokeMethod(&serverContext, work, Qt::BlockingQueuedConnection);
    };
    std::unique_ptr<ControlPlaneSim> server;
    const QStringList args = QCoreApplication::arguments();
    const int nodeCount = args.size() > 1 ? args[1].toInt() : 2000;
    const int countryCount = args.size() > 2 ? args[2].toInt() : 60;
    const QString email = QStringLiteral("bench@example.test");
    const QString password = QStringLiteral("bench password 1");
    bool started = false;
    onServer([&] {
        server = std::make_unique<ControlPlaneSim>();
        ControlPlaneSim::Options options;
        options.seedDemoData = false;
        started = server->start(options);
        fillNodes(*server, nodeCount, countryCount);
        server->addEmailAccount(email, password);
    });
    const auto stopServer = qScopeGuard([&] {
        onServer([&] { server.reset(); });
        serverThread.quit();
        serverThread.wait();
    });
    if (!started)
        return 1;
    ControlPlaneSim &sim = *server;

    MemoryPreferenceStore prefs;
    MemorySecureStore secrets;
    FakeDeviceInfo device;
    DeviceIdService deviceIds(secrets, device, QStringLiteral("1.0.0"));
    FakeAppLifecycle lifecycle;
    LatencyStore latencies(Clock::system(), &prefs);

    TunnelProviderSeams tunnelSeams;
    tunnelSeams.deviceIds = &deviceIds;
    tunnelSeams.latencyStore = &latencies;
    tunnelSeams.timings.firstSweepDelay = 24h; // the benchmark starts the sweep itself
    TunnelProvider tunnel(prefs, secrets, tunnelSeams);
    awaitTask(tunnel.loadConfig());

    AccountProviderSeams seams;
    seams.deviceIds = &deviceIds;
    seams.tunnel = &tunnel;
    seams.defaultServerUrl = sim.primaryBaseUrl();
    seams.makeService = [](const QString &url, const QStringList &fronts) {
        return std::make_shared<AccountService>(url, fronts);
    };
    AccountProvider account(sim.frontBaseUrls(), prefs, secrets, seams);
    awaitTask(account.load());

    StallMeter meter;
    QList<Step> steps;
    QElapsedTimer total;
    total.start();
    const auto measure = [&](const char *name, auto &&work) {
        meter.restart();
        QElapsedTimer t;
        t.start();
        work();
        QCoreApplication::processEvents(); // a stall that ends the step still counts
        steps.append({name, double(t.nsecsElapsed()) / 1e6, meter.worstMs()});
    };

    measure("sign in: fetch, verify, cache, decode", [&] {
        if (!awaitTask(account.login(email, QStringLiteral("en"), password), 120s))
            std::fprintf(stderr, "sign-in failed\n");
    });
    if (!account.serverConfig())
        return 1;
    QList<TunnelConfig> served;
    // As the binder does it: the configuration is copied here and turned into tunnel
    // configurations on a worker.
    measure("tunnelConfigsFromServerConfig (worker)", [&] {
        auto building =
            onWorker([config = *account.serverConfig(), selection = account.locationSelection()] {
                return tunnelConfigsFromServerConfig(config, selection);
            });
        served = awaitTask(std::move(building), 120s);
    });
    measure("syncManagedConfigs (persist)",
            [&] { awaitTask(tunnel.syncManagedConfigs(served), 120s); });

    AccountConfigBinderTimings binderTimings;
    AccountConfigBinderState binder(account, tunnel, &lifecycle, latencies, binderTimings);
    measure("binder: first apply (same configuration)", [&] {
        binder.initState();
        binder.didChangeDependencies();
        QTimer::singleShot(50, &app, [] {});
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 300)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    });
    measure("latency sweep of every node (binder listening)",
            [&] { awaitTask(tunnel.pingAllServers(), 600s); });
    binder.dispose();

    std::printf("%-50s %10s %14s\n", "step", "time ms", "worst stall ms");
    for (const Step &s : steps)
        std::printf("%-50s %10.1f %14.1f\n", s.name, s.ms, s.stallMs);
    double worst = 0;
    for (const Step &s : steps)
        worst = std::max(worst, s.stallMs);
    std::printf("total %.1f ms, %lld managed configurations, longest main-thread stall %.1f ms "
                "(goal: at most 16 ms)\n",
                double(total.nsecsElapsed()) / 1e6, qlonglong(tunnel.configs().size()), worst);
    return 0;
}
