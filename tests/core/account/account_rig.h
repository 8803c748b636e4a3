#pragma once

#include "account/account_provider.h"
#include "account/device_id_service.h"
#include "control_plane_sim.h"
#include "controlplane/account_service.h"
#include "native/core_console.h"
#include "routing/device_policy_scope.h"
#include "tunnel/tunnel_config.h"
#include "util/async.h"

#include "support/await_task.h"
#include "support/client_log_capture.h"
#include "support/fake_device_info.h"
#include "support/manual_clock.h"
#include "support/memory_preference_store.h"
#include "support/memory_secure_store.h"
#include "support/settle_simulator.h"
#include "support/string_list.h"
#include "support/stub_core.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

// A simulator fault of `kind` for one endpoint, firing `times` times (-1: for ever).
inline SimFault fault(SimFault::Kind kind, const char *method, const char *path, int times = -1)
{
    SimFault f;
    f.kind = kind;
    f.method = method;
    f.path = QString::fromUtf8(path);
    f.times = times;
    return f;
}

// An authenticated account-record fetch through the holder; its failure is thrown.
inline QCoro::Task<MeResponse> fetchMe(AccountProvider &account)
{
    AccountService *service = account.service();
    auto fetch = [service](QString token) {
        return service->getMe(token);
    };
    auto task = account.withAccessToken(fetch);
    MeResponse me = co_await std::move(task);
    co_return me;
}

// An account holder over the in-process simulated control plane, the stand-in core, memory
// stores and a manual clock; every reopen delay is in milliseconds.
struct AccountRig
{
    static QString email() { return QStringLiteral("ada@example.test"); }
    static QString password() { return QStringLiteral("correct horse 1"); }

    AccountRig()
    {
        core.reset();
        core.setMainThread();
        CoreConsole::setSinkForTests([this](const QString &line) { console.append(line); });
        started = sim.start();
        timings.streamBackoffFirst = 10ms;
        timings.streamBackoffMax = 300ms;
        timings.logoutLimit = 2s;
    }

    ~AccountRig()
    {
        drain();
        account.reset();
        CoreConsole::setSinkForTests({});
        TunnelConfig::setPolicyAccessToken(QString());
        TunnelConfig::setControlPlaneUrls({});
    }
    Q_DISABLE_COPY_MOVE(AccountRig)

    AccountProvider &make()
    {
        AccountProviderSeams seams;
        seams.clock = &clock;
        seams.deviceIds = &deviceIds;
        seams.defaultServerUrl = sim.primaryBaseUrl();
        seams.sessionFilePath = dir.path() + QStringLiteral("/session.json");
        seams.makeService = [this](const QString &url, const QStringList &fronts) {
            auto service = std::make_shared<AccountService>(url, fronts, clock);
            services.push_back(service);
            return service;
        };
        seams.clearDevicePolicy = [this]() -> QCoro::Task<void> {
            ++policyClears;
            auto clear = DevicePolicyScope::clearAll(prefs);
            co_await std::move(clear);
        };
        seams.timings = timings;
        account = std::make_unique<AccountProvider>(sim.frontBaseUrls(), prefs, secrets, seams);
        return *account;
    }

    AccountProvider &load()
    {
        AccountProvider &a = account ? *account : make();
        awaitTask(a.load());
        return a;
    }

    // Loaded and signed in by e-mail, with the journal cleared afterwards.
    AccountProvider &signedIn()
    {
        accountId = sim.addEmailAccount(email(), password());
        AccountProvider &a = load();
        if (!awaitTask(a.login(email(), QStringLiteral("en"), password())))
            qWarning("sign-in failed: %s", qPrintable(a.loginError().value_or(QString())));
        drain();
        sim.clearJournal();
        return a;
    }

    // "METHOD /path" of every journaled request, in arrival order.
    QStringList requests() const
    {
        QStringList out;
        for (const SimJournalEntry &e : sim.journal())
            out.append(QString::fromLatin1(e.method) + u' ' + e.path);
        return out;
    }

    // Lets requests nobody waits for reach the simulator and finish.
    void drain(std::chrono::milliseconds quiet = 25ms) { settleSimulator(sim, quiet); }

    // Every secret text the test has seen that must never reach a log or the preference store.
    QStringList leaks(const QStringList &secretsSeen) const
    {
        QStringList places = log.lines() + console;
        for (const QString &key : prefs.keys())
            places.append(key + u'=' + prefs.value(key).toString());
        QStringList out;
        for (const QString &secret : secretsSeen) {
            if (secret.isEmpty())
                continue;
            for (const QString &place : places) {
                if (place.contains(secret))
                    out.append(place);
            }
        }
        return out;
    }

    ClientLogCapture log;
    QStringList console;
    ControlPlaneSim sim;
    bool started = false;
    StubCore core;
    MemoryPreferenceStore prefs;
    MemorySecureStore secrets;
    ManualClock clock;
    FakeDeviceInfo device;
    DeviceIdService deviceIds{secrets, device, QStringLiteral("1.0.0")};
    QTemporaryDir dir;
    AccountTimings timings;
    QString accountId;
    int policyClears = 0;
    // Every control-plane client the holder made, oldest first.
    std::vector<std::weak_ptr<AccountService>> services;
    std::unique_ptr<AccountProvider> account;
};
