#pragma once

#include "account/device_id_service.h"
#include "lock/lock_provider.h"
#include "platform/app_lifecycle.h"
#include "platform/host_channel.h"
#include "routing/latency_store.h"
#include "routing/split_tunnel_provider.h"
#include "system/system_event_service.h"
#include "tunnel/tunnel_provider.h"

#include "support/await_task.h"
#include "support/client_log_capture.h"
#include "support/fake_app_lifecycle.h"
#include "support/fake_device_info.h"
#include "support/fake_local_authenticator.h"
#include "support/fake_name_resolver.h"
#include "support/manual_clock.h"
#include "support/memory_preference_store.h"
#include "support/memory_secure_store.h"
#include "support/stub_core.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QThreadPool>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

// A loopback server text for test configurations; nothing listens there.
inline QString loopServer(int n)
{
    return QStringLiteral("127.0.0.1:%1").arg(19000 + n);
}

inline TunnelConfig testConfig(const QString &server,
                               const QString &sni = QStringLiteral("sni.test"))
{
    TunnelConfig::Fields f;
    f.server = server;
    f.sni = sni;
    f.psk = QStringLiteral("secret-psk");
    f.userId = QStringLiteral("uid");
    f.listen = QStringLiteral("127.0.0.1:0");
    return TunnelConfig(std::move(f));
}

inline QString savedConfigsText(const QList<TunnelConfig> &configs)
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const TunnelConfig &c : configs)
        list.push_back(c.toMap());
    return QString::fromStdString(list.dump());
}

inline QString probeAnswer(int ms)
{
    return QStringLiteral(R"({"latency_ms":%1})").arg(ms);
}

inline QString statsFrame(bool connected, const QString &word)
{
    return QStringLiteral(R"({"bytes_up":10,"bytes_down":20,"connected":%1,"conn_state":"%2"})")
        .arg(connected ? QStringLiteral("true") : QStringLiteral("false"), word);
}

// Everything a tunnel holder needs, on the stand-in core with milliseconds for every duration.
struct TunnelRig
{
    TunnelRig()
    {
        core.reset();
        core.setMainThread();
        timings.startLimit = 400ms;
        timings.probeLimit = 300ms;
        timings.statsInterval = 15ms;
        timings.connectivityInterval = 15ms;
        timings.firstSweepDelay = 1h; // tests that want it start the sweep themselves
        timings.autoConnectWatchdog = 1h;
        timings.foregroundRecoverAfter = 20s; // measured on the manual clock
    }

    TunnelProvider &make()
    {
        TunnelProviderSeams seams;
        seams.clock = &clock;
        seams.resolver = &resolver;
        seams.latencyStore = &latency;
        seams.deviceIds = &deviceIds;
        seams.lifecycle = &lifecycle;
        seams.connectivityHost = QStringLiteral("connectivity.test");
        if (!realPolicyReplay)
            seams.reapplyPolicyOverrides = [this]() -> QCoro::Task<int> {
                events.append(QStringLiteral("policy"));
                co_return 0;
            };
        seams.timings = timings;
        holder = std::make_unique<TunnelProvider>(prefs, secrets, seams);
        return *holder;
    }

    TunnelProvider &load()
    {
        TunnelProvider &t = holder ? *holder : make();
        awaitTask(t.loadConfig());
        return t;
    }

    void saveConfigs(const QList<TunnelConfig> &configs)
    {
        secrets.put(QStringLiteral("saved_configs"), savedConfigsText(configs));
    }

    // Export names of the journal, in call order, leaving out the statistics polls, the state
    // queries and the background sweep's probes unless asked for.
    QStringList calls(bool all = false)
    {
        QStringList out;
        const QJsonArray journal = core.journal();
        for (const auto &entry : journal) {
            const QString name = entry.toObject().value(QStringLiteral("export")).toString();
            if (!all && (name == u"TavrinGetStats" || name == u"TavrinGetConnectionState" ||
                         name == u"TavrinIsAutostartInstalled" || name == u"TavrinFreeString" ||
                         name == u"TavrinTestConnection"))
                continue;
            out.append(name);
        }
        return out;
    }
    int count(const QString &exportName) { return int(core.journal(exportName).size()); }

    ~TunnelRig()
    {
        // Held calls must not outlive the test.
        for (const char *name : {"TavrinStartDesktopVPN", "TavrinStartTunnel", "TavrinStopTunnel",
                                 "TavrinTestConnection", "TavrinRecoverNetworking"})
            core.release(QString::fromLatin1(name));
        resolver.release(false);
        // Let calls still running on workers come back while the holder exists.
        for (int i = 0; i < 5; ++i) {
            QThreadPool::globalInstance()->waitForDone(2000);
            QCoreApplication::processEvents();
            QTest::qWait(5);
        }
        if (holder)
            holder->dispose();
    }

    ClientLogCapture log;
    StubCore core;
    MemoryPreferenceStore prefs;
    MemorySecureStore secrets;
    ManualClock clock;
    FakeNameResolver resolver;
    FakeAppLifecycle lifecycle;
    LatencyStore latency{clock};
    FakeDeviceInfo device;
    DeviceIdService deviceIds{secrets, device, QStringLiteral("1.0.0")};
    TunnelTimings timings;
    // Replay the saved category switches from `prefs` through the core, as without the seam.
    bool realPolicyReplay = false;
    QStringList events;
    std::unique_ptr<TunnelProvider> holder;
};
