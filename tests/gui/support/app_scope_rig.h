/*
 * Gives a GUI test a complete application scope whose server, core, stores, clock and host calls
 * are doubles the rig owns. The constructor readies the doubles and sets the durations; the first
 * scope() call hands both over through seams() and builds the scope, and later calls return that
 * same one. A test drives the scope, then reads the console lines, split pushes and journaled
 * requests. The scope works on the doubles by pointer and reference, so it has to end before they
 * do, which restart() and the destructor see to.
 */
#pragma once

#include "account/device_id_service.h"
#include "app/app_scope.h"
#include "control_plane_sim.h"
#include "controlplane/account_service.h"
#include "native/core_console.h"
#include "onboarding/onboarding_provider.h"
#include "routing/latency_store.h"
#include "tunnel/tunnel_config.h"

#include "support/await_task.h"
#include "support/client_log_capture.h"
#include "support/fake_app_lifecycle.h"
#include "support/fake_device_info.h"
#include "support/fake_host_brightness_reader.h"
#include "support/fake_local_authenticator.h"
#include "support/fake_name_resolver.h"
#include "support/manual_clock.h"
#include "support/memory_preference_store.h"
#include "support/memory_secure_store.h"
#include "support/quick_lock_timings.h"
#include "support/recording_host_channel.h"
#include "support/settle_simulator.h"
#include "support/stub_core.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

// The application's holders in one scope over the in-process simulated control plane, the
// stand-in core, memory stores, fake host seams and a manual clock, with short durations.
// Screens under test are built from `scope()`.
struct AppScopeRig
{
    static QString email() { return QStringLiteral("ada@example.test"); }
    // ClientWalk signs in with this password too, under addresses of its own.
    static QString password() { return QStringLiteral("correct horse 1"); }

    AppScopeRig()
    {
        core.reset();
        core.setMainThread();
        // The sink captures this rig, so the destructor has to take it out before `console` goes.
        CoreConsole::setSinkForTests([this](const QString &line) { console.append(line); });
        // A failed start does not stop the constructor; it shows only in `started`, which a test
        // can check.
        started = sim.start();
        // Limits and intervals a test waits on are cut to seconds or less. The first sweep and the
        // watchdog are put an hour off, so that they do not start work in the middle of a test.
        tunnelTimings.startLimit = 2s;
        tunnelTimings.probeLimit = 300ms;
        tunnelTimings.statsInterval = 15ms;
        tunnelTimings.connectivityInterval = 50ms;
        tunnelTimings.firstSweepDelay = 1h;
        tunnelTimings.autoConnectWatchdog = 1h;
        accountTimings.streamBackoffFirst = 10ms;
        accountTimings.streamBackoffMax = 300ms;
        accountTimings.logoutLimit = 2s;
        // A user who has been through the guided tour, so that it lies over no test's main
        // screen; tests of the tour remove these.
        (void)prefs.setStringList(OnboardingProvider::seenStepsKey,
                                  OnboardingProvider::tourOrder());
        (void)prefs.setBool(OnboardingProvider::completedKey, true);
    }

    ~AppScopeRig()
    {
        // The releases come before the waits: work still held back in the core or the resolver
        // could not finish while the pool is waited for.
        for (const char *name : {"TavrinStartDesktopVPN", "TavrinStartTunnel", "TavrinStopTunnel",
                                 "TavrinTestConnection", "TavrinRecoverNetworking"})
            core.release(QString::fromLatin1(name));
        resolver.release(NameLookup::noNetwork);
        drain();
        // Pool work can post events to this thread, and handling them can start more pool work, so
        // the two take turns. Each wait gives up after 2 s, which bounds the pool waits at 5 x 2 s
        // = 10 s.
        for (int i = 0; i < 5; ++i) {
            QThreadPool::globalInstance()->waitForDone(2000);
            QCoreApplication::processEvents();
            QTest::qWait(5);
        }
        if (holder)
            holder->tunnel().dispose();
        // Ended by hand, not left to the members' destruction, so that the static settings below
        // are cleared when no holder is left to use them.
        holder.reset();
        CoreConsole::setSinkForTests({});
        // Static settings outlive the rig and would otherwise carry over into the next test of the
        // process.
        TunnelConfig::setPolicyAccessToken(QString());
        TunnelConfig::setControlPlaneUrls({});
    }
    Q_DISABLE_COPY_MOVE(AppScopeRig)

    AppScopeSeams seams()
    {
        AppScopeSeams s;
        s.clock = &clock;
        s.lifecycle = &lifecycle;
        s.authenticator = &authenticator;
        s.hostBrightness = &brightness;
        s.windowChannel = &window.channel();
        s.serverFronts = sim.frontBaseUrls();
        // One string for each push: domains a and b with range c give "a,b|c", and two empty lists
        // give "|".
        s.splitPush = [this](const QStringList &domains, const QStringList &cidrs) {
            splitPushes.append(domains.join(u',') + u'|' + cidrs.join(u','));
        };
        s.tunnel.resolver = &resolver;
        s.tunnel.latencyStore = &latency;
        s.tunnel.deviceIds = &deviceIds;
        s.tunnel.connectivityHost = QStringLiteral("connectivity.test");
        // Ends at once with 0, so a test never waits for overrides to be applied again.
        s.tunnel.reapplyPolicyOverrides = []() -> QCoro::Task<int> {
            co_return 0;
        };
        // The durations are taken here, so a test changes them before the first scope() or between
        // restart() and the next one.
        s.tunnel.timings = tunnelTimings;
        s.account.deviceIds = &deviceIds;
        s.account.defaultServerUrl = sim.primaryBaseUrl();
        // The file lies in the rig's own directory, so it survives restart() and is deleted with
        // the rig.
        s.account.sessionFilePath = dir.path() + QStringLiteral("/session.json");
        s.account.makeService = [this](const QString &url, const QStringList &fronts) {
            return std::make_shared<AccountService>(url, fronts, clock);
        };
        s.account.timings = accountTimings;
        // Polls an hour apart do not come round while a test runs.
        s.support.pollInterval = 1h;
        s.announcements.pollInterval = 1h;
        s.policy.statusPoll = 1h;
        s.theme.hostPoll = 1h;
        s.lock = quickLockTimings();
        return s;
    }

    AppScope &scope()
    {
        // Built on first use, which leaves a test time to prepare stores, simulator and durations.
        if (!holder)
            holder = std::make_unique<AppScope>(prefs, secrets, seams());
        return *holder;
    }

    // Ends this run's holders and lets the next scope() start a new run over the same stores,
    // simulator and core, as the next start of the application would.
    void restart()
    {
        // Drained while the old holders still exist to take their answers.
        drain();
        if (holder)
            holder->tunnel().dispose();
        holder.reset();
        TunnelConfig::setPolicyAccessToken(QString());
    }

    // The account holder, loaded.
    AccountProvider &loadedAccount()
    {
        AccountProvider &account = scope().account();
        // After 5 s without loading it only warns and still returns the holder, so the test fails
        // at its own check.
        if (!QTest::qWaitFor([&account] { return account.loaded(); }, 5000))
            qWarning("the account holder did not load");
        return account;
    }

    // Signed in by e-mail through the account holder, with the journal cleared afterwards.
    AccountProvider &signedIn()
    {
        accountId = sim.addEmailAccount(email(), password());
        AccountProvider &account = loadedAccount();
        if (!awaitTask(account.login(email(), QStringLiteral("en"), password())))
            qWarning("sign-in failed: %s", qPrintable(account.loginError().value_or(QString())));
        // Late requests of the sign-in must arrive before the journal is cleared, or they would
        // show up among the test's own.
        drain();
        sim.clearJournal();
        return account;
    }

    // Lets requests nobody waits for reach the simulator and finish.
    void drain(std::chrono::milliseconds quiet = 25ms) { settleSimulator(sim, quiet); }

    // "METHOD /path" of every journaled request, in arrival order.
    QStringList requests() const
    {
        QStringList out;
        for (const SimJournalEntry &e : sim.journal())
            out.append(QString::fromLatin1(e.method) + u' ' + e.path);
        return out;
    }

    ClientLogCapture log;
    QStringList console;
    ControlPlaneSim sim;
    bool started = false;
    StubCore core;
    MemoryPreferenceStore prefs;
    MemorySecureStore secrets;
    ManualClock clock{QDateTime::currentDateTimeUtc()};
    FakeAppLifecycle lifecycle;
    FakeLocalAuthenticator authenticator;
    FakeHostBrightnessReader brightness;
    RecordingHostChannel window;
    FakeNameResolver resolver;
    LatencyStore latency{clock};
    FakeDeviceInfo device;
    // Members are built in the order they are declared, so `secrets` and `device` have to stay
    // above this one, as `clock` has to stay above `latency`.
    DeviceIdService deviceIds{secrets, device, QStringLiteral("1.0.0")};
    QTemporaryDir dir;
    TunnelTimings tunnelTimings;
    AccountTimings accountTimings;
    QStringList splitPushes;
    QString accountId;
    // Declared last, so that it is the first member to go even without the reset in the
    // destructor.
    std::unique_ptr<AppScope> holder;
};
