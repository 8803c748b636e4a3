// The whole-client walk repeated in one process over one window: prints the resident memory after
// the first walk and every tenth, its growth, the longest main-thread stall of any step, and the
// CPU the connected client then takes while idle. Run by hand on a release build:
// build-release/bin/bench_client_walk [walks]
#include "support/app_scope_rig.h"
#include "support/client_walk.h"

#include "widgets/kit_timings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <sys/resource.h>

#include <cstdio>

namespace {
double residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int walks = argc > 1 ? std::max(1, atoi(argv[1])) : 50;
    KitTimings::setCurrent(KitTimings().scaled(0.05));

    AppScopeRig rig;
    // The product's own statistics and connectivity cadence, so the idle figure is the client's
    // and not the tests' quick one.
    const TunnelTimings product;
    rig.tunnelTimings.statsInterval = product.statsInterval;
    rig.tunnelTimings.connectivityInterval = product.connectivityInterval;
    if (!rig.started) {
        std::fprintf(stderr, "the simulated control plane did not start\n");
        return 1;
    }
    double first = 0;
    double worstStall = 0;
    QString worstStep;
    {
        ClientWalk walk(rig);
        for (int i = 1; i <= walks; ++i) {
            const QStringList problems = walk.walk();
            // The simulator's request journal is the test's, not the client's: keep it out of
            // the figures.
            rig.sim.clearJournal();
            rig.console.clear();
            for (const QString &problem : problems)
                std::fprintf(stderr, "walk %d: %s\n", i, qPrintable(problem));
            for (const ClientWalk::StepFigures &step : walk.steps()) {
                if (step.stallMs > worstStall) {
                    worstStall = step.stallMs;
                    worstStep = step.name;
                }
            }
            const double rss = residentMb();
            if (i == 1)
                first = rss;
            if (i == 1 || i % 10 == 0 || i == walks)
                std::printf("walk %3d: RSS %.1f MB\n", i, rss);
            std::fflush(stdout);
        }
        std::printf("RSS growth from walk 1 to walk %d: %.2f MB\n", walks, residentMb() - first);
        std::printf("longest main-thread stall of a step: %.1f ms (%s)\n", worstStall,
                    qPrintable(worstStep));

        // Idle CPU of the connected client after the walks, without the stall timer.
        walk.stopStallMeter();
        rig.sim.addEmailAccount(QStringLiteral("idle@example.test"), AppScopeRig::password());
        AccountProvider &account = rig.scope().account();
        auto login = account.login(QStringLiteral("idle@example.test"), QStringLiteral("en"),
                                   AppScopeRig::password());
        awaitTask(std::move(login));
        TunnelProvider &tunnel = rig.scope().tunnel();
        QTest::qWaitFor([&] { return tunnel.activeConfig().has_value(); }, 5000);
        auto connecting = tunnel.connect();
        awaitTask(std::move(connecting));
        QTest::qWait(2000);
        const double cpuBefore = cpuSeconds();
        QElapsedTimer clock;
        clock.start();
        QTest::qWait(10000);
        const double share = (cpuSeconds() - cpuBefore) / (double(clock.elapsed()) / 1000.0);
        std::printf("idle CPU of the connected client (%s): %.2f %% of a core\n",
                    tunnel.state() == TunnelState::connected ? "connected" : "NOT connected",
                    share * 100.0);
        auto disconnecting = tunnel.disconnect();
        awaitTask(std::move(disconnecting));
    }
    rig.drain();
    return 0;
}
