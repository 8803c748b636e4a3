#include "account/account_config_binder_state.h"
#include "account/account_keys.h"
#include "account/device_id_service.h"
#include "app/app_scope.h"
#include "control_plane_sim.h"
#include "controlplane/account_service.h"
#include "platform/keychain_secure_store.h"
#include "platform/settings_preference_store.h"
#include "routing/latency_store.h"
#include "sim_state.h"
#include "tunnel/tunnel_config.h"
#include "util/async.h"

#include "support/await_task.h"
#include "support/fake_device_info.h"
#include "support/fake_local_authenticator.h"
#include "support/fake_name_resolver.h"
#include "support/stub_core.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace std::chrono_literals;

// A client process is killed at a random point of signing in and connecting, a few dozen times,
// each time in a profile with a setting and a configuration of the user's own; the client
// started again must find the preference file readable, the saved configurations whole and the
// session whole or gone.
namespace {
// The test starts dozens of clients against one keyring: on a loaded machine a store call can
// take far longer than a unit test's await allows, while a real hang still ends the test.
template<typename T>
T awaitStores(QCoro::Task<T> task)
{
    return awaitTask(std::move(task), std::chrono::seconds(90));
}

const char *const kChildVariable = "TAVRIN_CRASH_CHILD";
const QString kEmail = QStringLiteral("crash@example.test");
const QString kPassword = QStringLiteral("crash password 1");
const QString kOwnServer = QStringLiteral("127.0.0.1:19991");

// Every secret the client writes, to clear a profile's keyring items afterwards.
const QStringList kSecretKeys = {
    AccountKeys::accessToken(),      AccountKeys::refreshToken(),
    AccountKeys::accessExpiresAt(),  AccountKeys::configCache(),
    QStringLiteral("saved_configs"), QStringLiteral("qwd_device_id_v1"),
    QStringLiteral("lock_pin_hash"), QStringLiteral("lock_pin_salt")};

// The steps the child reports, in order.
const QList<const char *> kSteps = {"loaded", "session", "served", "connected"};

QString msList(const QList<qint64> &times)
{
    QStringList out;
    for (qint64 t : times)
        out.append(QString::number(t));
    return out.join(u", ");
}

// One client profile: its folder and its own keyring service.
struct Profile
{
    QString folder;
    QString service;

    QString preferencesFile() const { return folder + QStringLiteral("/preferences.json"); }
    QString sessionFile() const { return folder + QStringLiteral("/session.json"); }
};

// The stores and host seams a client runs on in one profile.
struct ProfileStores
{
    explicit ProfileStores(const Profile &profile)
        : preferences(profile.preferencesFile())
        , secrets(profile.service)
    {
    }
    Q_DISABLE_COPY_MOVE(ProfileStores)

    TunnelProviderSeams tunnelSeams()
    {
        TunnelProviderSeams seams;
        seams.resolver = &resolver;
        seams.deviceIds = &deviceIds;
        seams.latencyStore = &latencies;
        seams.connectivityHost = QStringLiteral("connectivity.test");
        seams.timings.firstSweepDelay = std::chrono::hours(1);
        return seams;
    }

    SettingsPreferenceStore preferences;
    KeychainSecureStore secrets;
    FakeDeviceInfo device;
    DeviceIdService deviceIds{secrets, device, QStringLiteral("1.0.0")};
    FakeNameResolver resolver;
    LatencyStore latencies;
};

Profile profileFromEnvironment()
{
    return {qEnvironmentVariable("TAVRIN_CRASH_PROFILE"),
            qEnvironmentVariable("TAVRIN_CRASH_SERVICE")};
}

// A line of the child's progress, marked apart from the client's own console lines.
void say(const char *line)
{
    std::fputs("crash-child: ", stdout);
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Returns once `done` holds, looking every few milliseconds.
QCoro::Task<void> until(std::function<bool()> done)
{
    while (!done())
        co_await QCoro::sleepFor(5ms);
}

// The child: the client's holders over the profile's real stores and the simulated control
// plane, signing in and connecting the way the shell does, until it is killed.
QCoro::Task<void> signInAndConnect(AppScope &scope, LatencyStore &latencies,
                                   std::unique_ptr<AccountConfigBinderState> &binder)
{
    AccountProvider &account = scope.account();
    const std::function<bool()> loaded = [&account] {
        return account.loaded();
    };
    co_await until(loaded);
    say("loaded");
    // The session is held from here; its store writes follow.
    startDetached(account.login(kEmail, QStringLiteral("en"), kPassword),
                  QStringLiteral("crash child sign-in"));
    const std::function<bool()> session = [&account] {
        return account.session().has_value();
    };
    co_await until(session);
    say("session");
    const std::function<bool()> signedIn = [&account] {
        return !account.loggingIn();
    };
    co_await until(signedIn);
    // What the main screen does once the gate shows it.
    binder =
        std::make_unique<AccountConfigBinderState>(account, scope.tunnel(), nullptr, latencies);
    binder->initState();
    binder->didChangeDependencies();
    TunnelProvider &tunnel = scope.tunnel();
    const std::function<bool()> served = [&tunnel] {
        for (const TunnelConfig &config : tunnel.configs()) {
            if (tunnel.isManaged(config.server()))
                return true;
        }
        return false;
    };
    co_await until(served);
    say("served");
    co_await tunnel.connect();
    // Whether the tunnel came up does not matter here (another test may hold its port).
    say("connected");
}

int runChild(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Profile profile = profileFromEnvironment();
    StubCore core;
    core.setMainThread();
    ProfileStores stores(profile);
    FakeLocalAuthenticator authenticator;

    AppScopeSeams seams;
    seams.authenticator = &authenticator;
    seams.serverFronts =
        qEnvironmentVariable("TAVRIN_CRASH_FRONTS").split(u' ', Qt::SkipEmptyParts);
    seams.splitPush = [](const QStringList &, const QStringList &) {
    };
    seams.tunnel = stores.tunnelSeams();
    seams.tunnel.reapplyPolicyOverrides = []() -> QCoro::Task<int> {
        co_return 0;
    };
    seams.account.deviceIds = &stores.deviceIds;
    seams.account.defaultServerUrl = qEnvironmentVariable("TAVRIN_CRASH_SERVER");
    seams.account.sessionFilePath = profile.sessionFile();
    seams.support.pollInterval = 1h;
    seams.announcements.pollInterval = 1h;
    AppScope scope(stores.preferences, stores.secrets, seams);
    std::unique_ptr<AccountConfigBinderState> binder;
    startDetached(signInAndConnect(scope, stores.latencies, binder), QStringLiteral("crash child"));
    return app.exec();
}

QCoro::Task<bool> keyringAnswers(QString service)
{
    KeychainSecureStore store(service);
    const auto written = co_await store.write(QStringLiteral("probe"), QStringLiteral("1"));
    if (written)
        co_return false;
    (void)co_await store.remove(QStringLiteral("probe"));
    co_return true;
}

QCoro::Task<void> clearSecrets(QString service)
{
    KeychainSecureStore store(service);
    for (const QString &key : kSecretKeys)
        (void)co_await store.remove(key);
}

TunnelConfig ownConfig()
{
    TunnelConfig::Fields f;
    f.server = kOwnServer;
    f.sni = QStringLiteral("own.example.test");
    f.psk = QStringLiteral("own-psk");
    f.userId = QStringLiteral("own-user");
    f.listen = QStringLiteral("127.0.0.1:0");
    return TunnelConfig(std::move(f));
}

} // namespace

class TstCrashRestart final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_core.isLoaded(), qPrintable(m_core.loadError()));
        m_core.setMainThread();
        QVERIFY(m_sim.start());
        const QString id = m_sim.addEmailAccount(kEmail, kPassword);
        // Each run is a new device of the same account.
        m_sim.state().account(id)->deviceLimit = 1000;
    }

    void cleanupTestCase()
    {
        // Lets the restarted clients' requests end before the holders go.
        qsizetype seen = -1;
        for (int i = 0; i < 40 && seen != m_sim.journal().size(); ++i) {
            seen = m_sim.journal().size();
            QTest::qWait(50);
        }
        m_restarted.clear();
    }

    void aClientKilledAnywhereRestartsWhole()
    {
        const QString base = QStringLiteral("tavrin-crash-") +
                             QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
        if (!awaitStores(keyringAnswers(base)))
            QSKIP("no secret service in this session (./test.sh starts one)");
        const quint32 seed = qEnvironmentVariableIsSet("TAVRIN_CRASH_SEED")
                                 ? quint32(qEnvironmentVariableIntValue("TAVRIN_CRASH_SEED"))
                                 : QRandomGenerator::global()->generate();
        qInfo("kill points from seed %u (TAVRIN_CRASH_SEED)", seed);
        QRandomGenerator random(seed);

        // The first run is killed once it connected; it measures when it reached each step.
        // Each later run is killed at a random point after one of the steps, before the next
        // one would come; every sixth at a random point from its start.
        constexpr int runs = 24;
        QList<qint64> reached;
        Tally tally;
        for (int run = 0; run < runs; ++run) {
            const Profile profile{m_dir.path() + QStringLiteral("/run-%1").arg(run),
                                  base + QStringLiteral("-%1").arg(run)};
            seedProfile(profile);
            KillPoint kill;
            if (run > 0 && run % 6 == 0) {
                kill.afterMs = qint64(random.bounded(quint32(reached.last() + 1)));
            } else if (run > 0) {
                const int step = run % (int(kSteps.size()) - 1);
                kill.after = kSteps[step];
                const qint64 gap = std::max<qint64>(reached[step + 1] - reached[step], 10);
                kill.afterMs = qint64(random.bounded(quint32(gap + 1)));
            }
            const QList<qint64> times = runChildUntil(profile, kill);
            if (run == 0) {
                reached = times;
                QVERIFY2(reached.size() == kSteps.size(), "the first client did not connect");
            }
            tally.steps += times.size();
            checkRestart(profile, kill, tally);
            awaitStores(clearSecrets(profile.service));
            if (QTest::currentTestFailed()) {
                qWarning("run %d failed", run);
                return;
            }
        }
        qInfo("killed %d times after %d steps in all; restarted with %d sessions, %d with the "
              "served configurations",
              runs, int(tally.steps), tally.sessions, tally.served);
    }

private:
    // A profile with the kill switch on and the user's own configuration saved.
    void seedProfile(const Profile &profile)
    {
        ProfileStores stores(profile);
        TunnelProvider tunnel(stores.preferences, stores.secrets, stores.tunnelSeams());
        awaitStores(tunnel.loadConfig());
        awaitStores(tunnel.addConfig(ownConfig()));
        awaitStores(tunnel.setKillSwitch(true));
        QVERIFY(stores.preferences.flush());
        tunnel.dispose();
    }

    // When a child is killed: `afterMs` after it reported `after` (or after its start), or once
    // it connected when negative.
    struct KillPoint
    {
        const char *after = nullptr;
        qint64 afterMs = -1;

        QByteArray describe() const
        {
            if (afterMs < 0)
                return "killed once connected";
            return "killed " + QByteArray::number(afterMs) + " ms after " +
                   (after ? QByteArray(after) : QByteArray("its start"));
        }
    };

    // Runs the child in `profile` until `kill`. Gives when (ms after its start) it reached each
    // of the steps it reached.
    QList<qint64> runChildUntil(const Profile &profile, const KillPoint &kill)
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
        env.insert(QStringLiteral("TAVRIN_CRASH_PROFILE"), profile.folder);
        env.insert(QStringLiteral("TAVRIN_CRASH_SERVICE"), profile.service);
        env.insert(QStringLiteral("TAVRIN_CRASH_SERVER"), m_sim.primaryBaseUrl());
        env.insert(QStringLiteral("TAVRIN_CRASH_FRONTS"), m_sim.frontBaseUrls().join(u' '));
        env.insert(QStringLiteral("XDG_DATA_HOME"), profile.folder + QStringLiteral("/data"));
        child.setProcessEnvironment(env);
        child.setStandardErrorFile(QProcess::nullDevice());
        QElapsedTimer clock;
        child.start(QCoreApplication::applicationFilePath(), {});
        clock.start();
        QList<qint64> times;
        if (!child.waitForStarted(5000)) {
            qWarning("the child did not start");
            return times;
        }
        // The simulator runs on this thread: it is served while this waits.
        QByteArray said;
        const auto follow = [&] {
            said += child.readAllStandardOutput();
            while (times.size() < kSteps.size()) {
                const QByteArray line = QByteArray("crash-child: ") + kSteps[times.size()] + '\n';
                if (!said.contains(line))
                    break;
                times.append(clock.elapsed());
            }
        };
        qint64 from = 0;
        if (kill.after) {
            const int step = int(kSteps.indexOf(kill.after));
            const auto reachedStep = [&] {
                follow();
                return times.size() > step || child.state() == QProcess::NotRunning;
            };
            if (!QTest::qWaitFor(reachedStep, 20'000))
                qWarning("the child did not reach %s in time", kill.after);
            from = clock.elapsed();
        }
        const auto due = [&] {
            follow();
            if (kill.afterMs >= 0)
                return clock.elapsed() - from >= kill.afterMs;
            return times.size() == kSteps.size() || child.state() == QProcess::NotRunning;
        };
        if (!QTest::qWaitFor(due, 20'000))
            qWarning("the child did not connect in time");
        if (kill.afterMs < 0)
            qInfo("steps reached after %s ms", qPrintable(msList(times)));
        child.kill();
        child.waitForFinished(5000);
        return times;
    }

    // How many restarts found what the killed client had got.
    struct Tally
    {
        qsizetype steps = 0;
        int sessions = 0;
        int served = 0;
    };

    // The client started again in the killed one's profile.
    void checkRestart(const Profile &profile, const KillPoint &kill, Tally &tally)
    {
        const QByteArray context = kill.describe();
        QFile file(profile.preferencesFile());
        QVERIFY2(file.open(QIODevice::ReadOnly), context.constData());
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
        const QByteArray why = context + ": " + error.errorString().toUtf8();
        QVERIFY2(document.isObject(), why.constData());

        // Kept to the end of the test: the account's start-up requests may still be running.
        auto client = std::make_unique<RestartedClient>(profile, m_sim);
        RestartedClient &restarted = *client;
        m_restarted.push_back(std::move(client));
        TunnelProvider &tunnel = restarted.tunnel;
        awaitStores(tunnel.loadConfig());
        QVERIFY2(tunnel.killSwitch(), context.constData());
        bool ownKept = false;
        for (const TunnelConfig &config : tunnel.configs()) {
            QVERIFY2(!config.psk().isEmpty(), context.constData());
            ownKept = ownKept || (config.server() == kOwnServer && config.psk() == u"own-psk");
        }
        QVERIFY2(ownKept, context.constData());
        tally.served += tunnel.configs().size() > 1 ? 1 : 0;

        AccountProvider &account = restarted.account;
        awaitStores(account.load());
        if (account.session()) {
            QVERIFY2(m_sim.state().sessionByRefresh(account.session()->refreshToken),
                     context.constData());
            ++tally.sessions;
        } else {
            for (const QString &key : {AccountKeys::accessToken(), AccountKeys::refreshToken()})
                QVERIFY2(!awaitStores(restarted.stores.secrets.read(key)).value,
                         context.constData());
        }
    }

    // The holders of a client started again in a profile.
    struct RestartedClient
    {
        RestartedClient(const Profile &profile, ControlPlaneSim &sim)
            : stores(profile)
            , tunnel(stores.preferences, stores.secrets, stores.tunnelSeams())
            , account(sim.frontBaseUrls(), stores.preferences, stores.secrets,
                      accountSeams(profile, sim.primaryBaseUrl()))
        {
        }
        ~RestartedClient() { tunnel.dispose(); }
        Q_DISABLE_COPY_MOVE(RestartedClient)

        AccountProviderSeams accountSeams(const Profile &profile, const QString &server)
        {
            AccountProviderSeams seams;
            seams.deviceIds = &stores.deviceIds;
            seams.defaultServerUrl = server;
            seams.sessionFilePath = profile.sessionFile();
            return seams;
        }

        ProfileStores stores;
        TunnelProvider tunnel;
        AccountProvider account;
    };

    StubCore m_core;
    ControlPlaneSim m_sim;
    QTemporaryDir m_dir;
    std::vector<std::unique_ptr<RestartedClient>> m_restarted;
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(kChildVariable))
        return runChild(argc, argv);
    QCoreApplication app(argc, argv);
    TstCrashRestart test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_crash_restart.moc"
