// The routes tab at scale: the simulated control plane serves 2,000 nodes in 60 countries and the
// user keeps a personal list of 5,000 rules. Prints the time from selecting the tab to the
// locations painted, to open a country, to paint a scrolled frame and to show the long list, the
// longest main-thread stall while the latency probe runs over every node and while an opened
// country's other rows come, and the memory the tab adds. Goals: the view in under 100 ms, a
// country and every frame in under 16 ms, no stall above 16 ms, under 15 MB added. Run by hand, in
// a release build: build/bin/bench_routes_tab
#include "support/app_scope_rig.h"

#include "app/apply_language.h"
#include "routing/personal_rule.h"
#include "routing/policy_provider.h"
#include "screens/routes/country_card.h"
#include "screens/routes/expand_button.h"
#include "screens/routes/locations_view.h"
#include "screens/routes/policy_rules_screen.h"
#include "screens/routes/routes_screen.h"
#include "widgets/kit_timings.h"
#include "widgets/snack_bar_host.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

using namespace std::chrono_literals;

namespace {
// Records the longest gap between ticks of a 1 ms timer, less the 1 ms it should take.
class StallMeter final : public QObject
{
public:
    StallMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_worst = std::max(m_worst, now - m_last - 1'000'000);
            m_last = now;
        });
        m_clock.start();
        m_timer.start(1);
    }
    void restart()
    {
        m_worst = 0;
        m_last = m_clock.nsecsElapsed();
    }
    double worstMs() const { return double(m_worst) / 1e6; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_worst = 0;
};

double residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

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
        // Nothing listens here: every probe is refused at once.
        n.host = QStringLiteral("127.0.0.1:%1").arg(20000 + i);
        nodes.append(n);
    }
}

// Paints `widget` with its children into a frame of its size and gives the time it took.
double paintMs(QWidget *widget)
{
    QPixmap frame(widget->size());
    QElapsedTimer t;
    t.start();
    widget->render(&frame);
    return double(t.nsecsElapsed()) / 1e6;
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    qputenv("TAVRIN_TEST_BIN_DIR", QCoreApplication::applicationDirPath().toUtf8());
    applyLanguage(QStringLiteral("en"));
    KitTimings::setCurrent(KitTimings().scaled(0.01));
    AppScopeRig rig;
    if (!rig.started || !rig.core.isLoaded()) {
        std::fprintf(stderr, "simulator or stand-in core not ready\n");
        return 1;
    }
    // The product's own pacing: the rig's quick test timings would reconnect the configuration
    // stream every few milliseconds, and the in-process simulator answers on this thread.
    rig.accountTimings = AccountTimings{};
    rig.tunnelTimings = TunnelTimings{};
    fillNodes(rig.sim, 2000, 60);
    // 5,000 personal rules kept on the device, read when the policy holder loads.
    QStringList stored;
    for (int i = 0; i < 5000; ++i) {
        PersonalRule rule;
        rule.domain = QStringLiteral("site%1.example").arg(i);
        rule.action = i % 3 == 0 ? QStringLiteral("tunnel") : QStringLiteral("bypass");
        rule.type = QStringLiteral("domain_suffix");
        stored.append(rule.toJson());
    }
    (void)rig.prefs.setStringList(QStringLiteral("policy_personal_rules_v1"), stored);
    // Rules kept before any sign-in carry the empty owner, which the first account claims.
    (void)rig.prefs.setString(QStringLiteral("policy_local_owner_v1"), QString());
    AccountProvider &account = rig.loadedAccount();
    // The device's rules go with the account at its sign-in.
    PolicyProvider &policy = rig.scope().policy();
    rig.sim.addEmailAccount(AppScopeRig::email(), AppScopeRig::password());
    awaitTask(account.login(AppScopeRig::email(), QStringLiteral("en"), AppScopeRig::password()),
              120s);
    awaitTask(account.ensureLocations(), 120s);
    QElapsedTimer waiting;
    waiting.start();
    while (policy.rulesInList(QString()).size() < 5000 && waiting.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (policy.rulesInList(QString()).size() < 5000) {
        std::fprintf(stderr, "the 5,000 rules did not reach the policy holder\n");
        return 1;
    }
    rig.drain();

    QWidget window;
    window.resize(1200, 800);
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    new SnackBarHost(&window);
    window.show();
    QCoreApplication::processEvents();

    StallMeter meter;
    const double before = residentMb();

    // Selecting the tab: the screen is built, its list shown from the cache and painted.
    QElapsedTimer t;
    t.start();
    auto *screen = new RoutesScreen(rig.scope());
    column->addWidget(screen);
    // A layout shows a widget added to a shown parent only on its next turn; the tab is shown at
    // once, so its layout and first frame count here rather than in the probe's first turn.
    screen->show();
    LocationsView *view = screen->locations();
    while (view->cards().isEmpty())
        QCoreApplication::processEvents();
    // The cards' layout is laid out on a posted request; the frame counts once it is done.
    QCoreApplication::sendPostedEvents();
    window.repaint();
    const double viewMs = double(t.nsecsElapsed()) / 1e6;

    // The probe over every node, with the main thread's longest stall.
    meter.restart();
    t.restart();
    while (!view->probeDone())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double probeMs = double(t.nsecsElapsed()) / 1e6;
    const double probeStall = meter.worstMs();

    // Opening the first country: its first frame, laid out and painted in the turn of the
    // click; then the longest stall while the rest of its rows come, a batch a turn.
    CountryCard *first = view->cards().first();
    qsizetype servers = 0;
    for (const LocationCity &city : first->country().cities)
        servers += city.servers.size();
    t.restart();
    first->expandButton()->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    window.repaint();
    const double expandMs = double(t.nsecsElapsed()) / 1e6;
    meter.restart();
    while (first->serverRows().size() < servers)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
    const double restStall = meter.worstMs();

    // A scrolled frame.
    QScrollBar *bar = view->scroll()->verticalScrollBar();
    double worstFrame = 0;
    for (int step = 0; step < 20; ++step) {
        bar->setValue(bar->maximum() * step / 19);
        QCoreApplication::processEvents();
        worstFrame = std::max(worstFrame, paintMs(view->scroll()->viewport()));
    }
    const double after = residentMb();

    // The personal list of 5,000 rules.
    t.restart();
    auto *rules = new PolicyRulesScreen(rig.scope(), QString());
    column->addWidget(rules);
    rules->show();
    screen->hide();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    window.repaint();
    const double rulesMs = double(t.nsecsElapsed()) / 1e6;

    std::printf("%-46s %10s\n", "step", "ms");
    std::printf("%-46s %10.1f  (goal < 100)\n", "routes tab selected to locations painted", viewMs);
    std::printf("%-46s %10.1f  (goal < 16)\n", "country opened and painted", expandMs);
    std::printf("%-46s %10.1f  (goal <= 16)\n", "longest stall while its other rows come",
                restStall);
    std::printf("%-46s %10.1f  (goal < 16)\n", "slowest scrolled frame painted", worstFrame);
    std::printf("%-46s %10.1f\n", "latency probe over every node", probeMs);
    std::printf("%-46s %10.1f  (goal <= 16)\n", "longest main-thread stall during the probe",
                probeStall);
    std::printf("%-46s %10.1f\n", "list of 5,000 rules shown and painted", rulesMs);
    std::printf("%-46s %10.1f  (goal < 15)\n", "memory the tab added, MB", after - before);
    std::printf("%d countries, %lld servers in the first, %lld rule tiles built of %lld rules\n",
                int(view->cards().size()), qlonglong(servers), qlonglong(rules->tiles().size()),
                qlonglong(policy.rulesInList(QString()).size()));
    return 0;
}
