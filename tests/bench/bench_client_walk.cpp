// The whole-client walk repeated in one process over one window: prints the resident memory after
// the first walk and every tenth, its growth, the longest main-thread stall of each step over all
// walks, and the CPU the connected client then takes while idle. The holders run on the product's
// own timings (polls, statistics, connectivity, limits), so the idle figure is the client's and
// not the tests' quick one. Run by hand on a release build:
// build-release/bin/bench_client_walk [walks]
#include "support/app_scope_rig.h"
#include "support/client_walk.h"

#include "app/tavrin_app.h"
#include "platform/heap_tuning.h"
#include "widgets/kit_timings.h"
#include "widgets/logo_power_button.h"

#include <QAbstractAnimation>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <utility>

namespace {
// What the allocator has handed out and not had back: live data, without the free pages it keeps.
double heapInUseMb()
{
#if defined(__GLIBC__)
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
#else
    return 0;
#endif
}

// One of /proc/self/status's kB lines in MB: the whole resident set, or its anonymous or file part.
double statusMb(const QByteArray &key = QByteArrayLiteral("VmRSS:"))
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

double residentMb()
{
    return statusMb();
}

// Counts the timer and paint events each object receives while it is installed, to name what
// keeps an idle client awake.
class WakeCounter final : public QObject
{
public:
    WakeCounter() { qApp->installEventFilter(this); }
    ~WakeCounter() override { qApp->removeEventFilter(this); }
    Q_DISABLE_COPY_MOVE(WakeCounter)

    // The busiest receivers, as "count kind object", most first.
    QStringList busiest(int limit) const
    {
        QList<std::pair<int, QString>> rows;
        for (auto it = m_counts.cbegin(); it != m_counts.cend(); ++it)
            rows.append({it.value(), it.key()});
        // Timers first: they are what wakes the loop.
        std::sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) {
            const bool timerA = a.second.startsWith(QLatin1String("timer"));
            const bool timerB = b.second.startsWith(QLatin1String("timer"));
            return timerA != timerB ? timerA : a.first > b.first;
        });
        QStringList out;
        for (const auto &[count, name] : std::as_const(rows).mid(0, limit))
            out.append(QStringLiteral("%1 %2").arg(count).arg(name));
        return out;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Timer || type == QEvent::Paint) {
            QString name = watched->objectName();
            if (name.isEmpty() && watched->parent())
                name = watched->parent()->objectName() + QStringLiteral("/*");
            ++m_counts[QLatin1String(type == QEvent::Timer ? "timer " : "paint ") +
                       QLatin1String(watched->metaObject()->className()) + u' ' + name];
        }
        return false;
    }

private:
    QHash<QString, int> m_counts;
};

// Runs the event loop for `ms` without waking in between (QTest::qWait polls every 10 ms).
void idleFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2.0;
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
    // The client's own allocator settings (main.cpp).
    HeapTuning::apply();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // The rig's handle on the stand-in core (its journal, its script) is found there; run by hand,
    // nothing else says so.
    qputenv("TAVRIN_TEST_BIN_DIR", QCoreApplication::applicationDirPath().toUtf8());
    const int walks = argc > 1 ? std::max(1, atoi(argv[1])) : 50;
    // Quick animations for the walks; the product's own for the idle figure.
    KitTimings::setCurrent(KitTimings().scaled(0.05));

    AppScopeRig rig;
    rig.tunnelTimings = TunnelTimings();
    rig.accountTimings = AccountTimings();
    {
        // The holders' own poll intervals instead of the rig's hour-long ones.
        AppScopeSeams seams = rig.seams();
        seams.support.pollInterval = SupportProviderSeams().pollInterval;
        seams.announcements.pollInterval = AnnouncementProviderSeams().pollInterval;
        seams.policy.statusPoll = PolicyTimings().statusPoll;
        seams.theme.hostPoll = ThemeTimings().hostPoll;
        rig.holder = std::make_unique<AppScope>(rig.prefs, rig.secrets, seams);
    }
    if (!rig.started) {
        std::fprintf(stderr, "the simulated control plane did not start\n");
        return 1;
    }
    if (!rig.core.isLoaded()) {
        std::fprintf(stderr, "the stand-in core's control export is not loaded\n");
        return 1;
    }
    // The walks open the QR sign-in page about thirty times a minute, a person a few times at
    // most: under the simulator's own limit the eleventh walk on would be answered with the
    // limit's notice, and walk another page than the first.
    rig.sim.state().settings().qrStartsPerMinute = std::numeric_limits<int>::max();
    double first = 0;
    double firstHeap = 0;
    QStringList series;
    // The steps in the walk's order, and each one's longest stall in every walk: their longest,
    // their median (a machine that now and then takes the core away shows in the longest, not in
    // the median) and how many stalled above the frame (one slow turn in fifty walks is not the
    // same fault as one in every walk).
    QStringList stepNames;
    QHash<QString, QList<double>> perWalk;
    // The longest stall in the main thread's CPU time, which other load on the machine does not
    // inflate.
    QHash<QString, double> cpuStalls;
    int failedWalks = 0;
    {
        ClientWalk walk(rig);
        for (int i = 1; i <= walks; ++i) {
            const QStringList problems = walk.walk();
            // The simulator's request journal, the stand-in core's call journal (it keeps the
            // last 10000 calls with their arguments, configurations included), the core's
            // console, what the fakes record (secure store calls, split-tunnel pushes, name
            // lookups, window channel calls, prompts) and the client log, which the walk reads
            // back whole at every step, are the rig's, not the client's: keep them out of the
            // figures.
            rig.log.clear();
            rig.sim.clearJournal();
            rig.core.clearJournal();
            rig.console.clear();
            rig.secrets.calls.clear();
            rig.splitPushes.clear();
            rig.resolver.lookups.clear();
            rig.window.calls.clear();
            rig.authenticator.prompts.clear();
            failedWalks += problems.isEmpty() ? 0 : 1;
            for (const QString &problem : problems)
                std::fprintf(stderr, "walk %d: %s\n", i, qPrintable(problem));
            for (const ClientWalk::StepFigures &step : walk.steps()) {
                cpuStalls[step.name] = std::max(cpuStalls.value(step.name), step.cpuStallMs);
                if (!perWalk.contains(step.name))
                    stepNames.append(step.name);
                perWalk[step.name].append(step.stallMs);
            }
            const double rss = residentMb();
            if (i == 1) {
                first = rss;
                firstHeap = heapInUseMb();
            }
            if (i == 1 || i % 10 == 0 || i == walks) {
                std::printf(
                    "walk %3d: RSS %.1f MB (anonymous %.1f, files %.1f), heap in use %.1f MB\n", i,
                    rss, statusMb("RssAnon:"), statusMb("RssFile:"), heapInUseMb());
                series.append(QStringLiteral("%1: %2").arg(i).arg(rss, 0, 'f', 1));
            }
            std::fflush(stdout);
        }
        const double growth = residentMb() - first;
        std::printf("RSS after walk %s MB\n", qPrintable(series.join(QStringLiteral(", "))));
        std::printf("(the rig's journals, call records and console are emptied after each "
                    "walk)\n");
        std::printf("RSS growth from walk 1 to walk %d: %.2f MB (goal: below 3 MB) %s\n", walks,
                    growth, growth < 3.0 ? "met" : "MISSED");
        std::printf("heap in use from walk 1 to walk %d: %+.2f MB\n", walks,
                    heapInUseMb() - firstHeap);
        std::printf("walks with problems: %d of %d\n", failedWalks, walks);
        std::printf("longest main-thread stall of each step over all walks (goal: none above 16 "
                    "ms outside network waits), in brackets the most main-thread CPU time of one "
                    "turn, then the median over the walks of the step's longest stall:\n");
        double worstStall = 0;
        for (const QString &name : std::as_const(stepNames)) {
            const QList<double> &figures = perWalk[name];
            const double ms = *std::max_element(figures.cbegin(), figures.cend());
            const auto walksAbove =
                std::count_if(figures.cbegin(), figures.cend(), [](double f) { return f > 16.0; });
            const QString above =
                ms > 16.0
                    ? QStringLiteral("  (above 16 ms in %1 of %2 walks)").arg(walksAbove).arg(walks)
                    : QString();
            std::printf("  %7.1f ms (%5.1f) %5.1f %s%s\n", ms, cpuStalls.value(name),
                        median(figures), qPrintable(name), qPrintable(above));
            worstStall = std::max(worstStall, ms);
        }
        std::printf("longest main-thread stall of a step: %.1f ms\n", worstStall);

        // Idle CPU of the connected client after the walks, without the stall timer and with the
        // product's animation durations.
        walk.stopStallMeter();
        KitTimings::setCurrent(KitTimings());
        rig.sim.addEmailAccount(QStringLiteral("idle@example.test"), AppScopeRig::password());
        AccountProvider &account = rig.scope().account();
        auto login = account.login(QStringLiteral("idle@example.test"), QStringLiteral("en"),
                                   AppScopeRig::password());
        awaitTask(std::move(login));
        TunnelProvider &tunnel = rig.scope().tunnel();
        (void)QTest::qWaitFor([&] { return tunnel.activeConfig().has_value(); }, 5000);
        auto connecting = tunnel.connect();
        awaitTask(std::move(connecting));
        // The power button's fill and bloom after a connect are motion, not idling: the
        // figure starts once it rests.
        auto *power = walk.app()->findChild<LogoPowerButton *>();
        (void)QTest::qWaitFor([power] { return !power || !power->isTicking(); }, 10000);
        idleFor(2000);
        const double cpuBefore = cpuSeconds();
        QElapsedTimer clock;
        clock.start();
        QStringList busiest;
        {
            const WakeCounter wakes;
            idleFor(10000);
            busiest = wakes.busiest(8);
        }
        const double share = (cpuSeconds() - cpuBefore) / (double(clock.elapsed()) / 1000.0);
        std::printf("idle CPU of the connected client (%s, product timings): %.2f %% of a core "
                    "(goal: below 0.5 %%) %s\n",
                    tunnel.state() == TunnelState::connected ? "connected" : "NOT connected",
                    share * 100.0, share < 0.005 ? "met" : "MISSED");
        std::printf("most timer and paint events while idle (10 s): %s\n",
                    qPrintable(busiest.join(QStringLiteral("; "))));
        QStringList running;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            for (QAbstractAnimation *a : top->findChildren<QAbstractAnimation *>()) {
                if (a->state() == QAbstractAnimation::Running)
                    running.append(QString::fromLatin1(a->parent()->metaObject()->className()) +
                                   u'/' + a->parent()->objectName());
            }
        }
        std::printf("animations running while idle: %s\n",
                    running.isEmpty() ? "none" : qPrintable(running.join(QStringLiteral(", "))));
        auto disconnecting = tunnel.disconnect();
        awaitTask(std::move(disconnecting));
    }
    rig.drain();
    return 0;
}
