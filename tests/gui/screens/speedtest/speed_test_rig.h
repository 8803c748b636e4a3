/*
 * Sets up the surroundings for speed test screens: a core whose benchmark seconds are shortened, a
 * list of saved servers, and client timings shrunk to match. The constructor configures the core
 * and stores the servers before its first call to tunnel(), then waits until the list is loaded.
 * Tests pass timings() and seriesTimings() to the screen and call connectFirst() when they need a
 * live tunnel.
 */
#pragma once

#include "../support/support_rig.h"

#include "core/tunnel/tunnel_rig.h"

#include "speedtest/speed_test_screen_state.h"
#include "speedtest/speed_test_timings.h"
#include "tunnel/tunnel_provider.h"

// The tunnel holder over the stand-in core, whose in-process benchmarking endpoint runs one
// announced second in `secondMs`, and every client duration scaled to match.
struct SpeedTestRig : SupportRig
{
    static constexpr int secondMs = 40;

    static SpeedTestTimings timings()
    {
        SpeedTestTimings t;
        const auto scaled = [](int ms) {
            // Multiplies before dividing, because 40 / 1000 alone is 0 in integers; 250 ms becomes
            // 10 ms and 8000 ms becomes 320 ms.
            return std::chrono::milliseconds(ms * secondMs / 1000);
        };
        // The connect, greeting, reply and echo limits stay in real milliseconds, since scaling
        // them would leave too little time for actual socket work.
        t.directConnectLimit = 1000ms;
        t.socksConnectLimit = 1000ms;
        t.socksGreetingLimit = 300ms;
        t.socksReplyLimit = 300ms;
        t.echoLimit = 300ms;
        t.echoPause = 3ms;
        t.reportInterval = scaled(250);
        t.transferLength = scaled(8000);
        t.downloadDeadline = scaled(12000);
        t.downloadLimit = scaled(14000);
        t.uploadLength = scaled(8000);
        t.uploadCountLimit = scaled(3000);
        return t;
    }
    static SpeedTestSeriesTimings seriesTimings()
    {
        return {std::chrono::milliseconds(10), std::chrono::milliseconds(2000)};
    }

    explicit SpeedTestRig(int servers = 3)
    {
        core.setSpeedTest(secondMs, 200);
        QList<TunnelConfig> configs;
        // Numbering starts at 1, so the server at index 0 is loopServer(1).
        for (int i = 1; i <= servers; ++i)
            configs.append(testConfig(loopServer(i)));
        secrets.put(QStringLiteral("saved_configs"), savedConfigsText(configs));
        // The scope starts the tunnel holder's load itself.
        if (!QTest::qWaitFor([this, servers] { return tunnel().configs().size() == servers; },
                             5000))
            qWarning("the saved servers were not loaded");
    }
    Q_DISABLE_COPY_MOVE(SpeedTestRig)

    TunnelProvider &tunnel() { return scope().tunnel(); }

    bool connectFirst()
    {
        // Selection is awaited before connecting, so the connection is made with server 0 as the
        // chosen one.
        awaitTask(tunnel().selectConfig(0));
        awaitTask(tunnel().connect());
        return tunnel().state() == TunnelState::connected;
    }
};
