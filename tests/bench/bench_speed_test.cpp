// The speed test's own measuring against a plain transfer: a test of the client through the
// stand-in core's local proxy on loopback (its in-process benchmarking endpoint, rate capped by
// the first argument in Mbit/s, 2000 by default), then a plain download and upload of the same
// length through the same proxy by a small blocking client on a thread of its own. A 1 ms timer
// on the main thread records how late it fires while the client's test runs. Prints both sets of
// figures, their ratio and the longest main-thread stall. Then the same test run from the
// speed-test screen, shown, through the tunnel holder, with the stall while it runs and repaints.
// Run by hand from a release build: build-release/bin/bench_speed_test [Mbit/s]
#include "screens/speedtest/speed_test_rig.h"

#include "app/apply_language.h"
#include "native/tavrin_bridge.h"
#include "screens/speedtest/speed_test_screen.h"
#include "speedtest/speed_test_screen_state.h"
#include "speedtest/speed_test_service.h"
#include "tunnel/tunnel_config.h"

#include "support/await_task.h"
#include "support/manual_clock.h"
#include "support/memory_preference_store.h"
#include "support/stub_core.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace std::chrono_literals;

namespace {
// One announced second of the endpoint; the client's durations are scaled to match.
constexpr int kSecondMs = 500;

// Reports how far the gap between two ticks of a 1 ms timer exceeds 1 ms, which is how long its
// thread was kept from handling events. It ticks on the thread that creates it, so it must be made
// on the thread to be measured.
class StallMeter final : public QObject
{
public:
    StallMeter()
    {
        // Qt's default timer type may drift from the interval, and drift would be counted as
        // lateness here.
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            // Ticks 6 ms apart give 6,000,000 - 0 - 1,000,000 ns, a stall of 5 ms. An early tick
            // gives a negative value, which the maximum drops because m_worst starts at 0.
            m_worst = std::max(m_worst, now - m_last - 1'000'000);
            m_last = now;
        });
        // The clock has to run before the timer starts, since the first tick already measures
        // against m_last.
        m_clock.start();
        m_last = 0;
        m_timer.start(1);
    }
    double worstMs() const { return double(m_worst) / 1e6; }
    void restart()
    {
        m_worst = 0;
        // Moving the base to now keeps the time before the restart out of the next period's first
        // gap.
        m_last = m_clock.nsecsElapsed();
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_worst = 0;
};

SpeedTestTimings scaledTimings()
{
    SpeedTestTimings t;
    const auto scaled = [](int ms) {
        // Multiplies before dividing because this is integer arithmetic: 250 * 500 / 1000 is 125,
        // while 500 / 1000 taken first would make every duration 0.
        return std::chrono::milliseconds(ms * kSecondMs / 1000);
    };
    t.reportInterval = scaled(250);
    t.transferLength = scaled(8000);
    t.downloadDeadline = scaled(12000);
    t.downloadLimit = scaled(14000);
    t.uploadLength = scaled(8000);
    t.uploadCountLimit = scaled(3000);
    return t;
}

// A blocking SOCKS5 connection to the endpoint's `port` through `listen`, mode header sent.
bool openPlain(QTcpSocket &socket, const QString &listen, quint16 port)
{
    // Expects host:port with a single colon; value() yields an empty string for a missing part
    // instead of failing on the index.
    const QStringList parts = listen.split(u':');
    socket.connectToHost(parts.value(0), parts.value(1).toUShort());
    if (!socket.waitForConnected(3000))
        return false;
    // SOCKS5 greeting: version 5, one method offered, no authentication. The proxy accepts with 05
    // 00.
    socket.write(QByteArray::fromHex("050100"));
    // An answer may arrive in pieces, so the wait repeats until enough is buffered. A timeout
    // leaves the read short, and the comparison below then fails.
    while (socket.bytesAvailable() < 2 && socket.waitForReadyRead(3000)) {
    }
    if (socket.read(2) != QByteArray::fromHex("0500"))
        return false;
    // CONNECT request: version 5, command 1, a reserved zero, address type 1 for IPv4 and the four
    // address bytes. The port follows, high byte first, so port 2 is sent as 00 02.
    QByteArray request = QByteArray::fromHex("05010001C6120001");
    request.append(char(port >> 8)).append(char(port & 0xFF));
    socket.write(request);
    while (socket.bytesAvailable() < 10 && socket.waitForReadyRead(3000)) {
    }
    // With an IPv4 address the reply is 4 + 4 + 2 = 10 bytes, and 0 in the second one means
    // success. Reading no more than ten leaves any payload behind it for the caller to count.
    const QByteArray reply = socket.read(10);
    if (reply.size() != 10 || reply.at(1) != 0)
        return false;
    socket.write(SpeedTestService::_modeHeader(SpeedTestService::transferSeconds));
    return socket.waitForBytesWritten(3000);
}

struct Plain
{
    double downloadMbps = 0;
    double uploadMbps = 0;
};

// Downloads from port 1, then uploads to port 2, each over its own connection. The calls block, so
// this belongs on a worker thread. If a connection cannot be opened, the figures not yet measured
// stay 0.
Plain plainTransfer(const QString &listen)
{
    Plain out;
    {
        QTcpSocket socket;
        if (!openPlain(socket, listen, 1))
            return out;
        QElapsedTimer timer;
        timer.start();
        qint64 bytes = 0;
        char buffer[256 * 1024];
        while (true) {
            // Buffered data is read before the connection state is looked at, so bytes that came
            // just before the close still count. The download ends when the peer closes or sends
            // nothing for 2 s.
            if (socket.bytesAvailable() == 0 &&
                (socket.state() != QAbstractSocket::ConnectedState ||
                 !socket.waitForReadyRead(2000)))
                break;
            bytes += socket.read(buffer, sizeof buffer);
        }
        // Bytes to Mbit/s: 1,000,000,000 bytes in 4 s is 8000 Mbit over 4 s, or 2000.
        out.downloadMbps = double(bytes) * 8 / 1e6 / (double(timer.nsecsElapsed()) / 1e9);
    }
    {
        QTcpSocket socket;
        if (!openPlain(socket, listen, 2))
            return out;
        const QByteArray chunk(SpeedTestService::uploadBufferSize, 'x');
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < SpeedTestService::transferSeconds * kSecondMs) {
            socket.write(chunk);
            // No event loop runs on this thread, so queued data leaves only during a blocking
            // wait. Without it the chunks would pile up in the socket's buffer.
            socket.waitForBytesWritten(1000);
        }
        while (socket.bytesAvailable() < 8 && socket.waitForReadyRead(3000)) {
        }
        // The endpoint answers with its byte count in eight bytes, highest first: a tail of 01 02
        // gives 1 * 256 + 2 = 258. The quint8 cast stops bytes from 0x80 up being sign-extended.
        // Using this count leaves out data that was written here but had not arrived.
        const QByteArray count = socket.read(8);
        qint64 received = 0;
        for (char c : count)
            received = (received << 8) | quint8(c);
        out.uploadMbps = double(received) * 8 / 1e6 / (double(timer.nsecsElapsed()) / 1e9);
    }
    return out;
}
// The test of one server started from the shown speed-test screen; the longest stall while it
// runs, and its download figure.
struct OnScreen
{
    double stallMs = 0;
    double downloadMbps = 0;
    // Empty means success; main() decides by it whether the figures are printed.
    QString error;
};

OnScreen onScreen(double capMbps)
{
    OnScreen out;
    applyLanguage(QStringLiteral("en"));
    SpeedTestRig rig(1);
    rig.core.setSpeedTest(kSecondMs, int(capMbps));
    if (!rig.connectFirst()) {
        out.error = QStringLiteral("the tunnel did not connect");
        return out;
    }
    auto *screen = rig.push(new SpeedTestScreen(rig.tunnel(), rig.prefs, scaledTimings(),
                                                SpeedTestRig::seriesTimings()));
    // Events left from pushing the screen are handled before the meter exists, so they do not
    // count as a stall of the test.
    QCoreApplication::processEvents();
    StallMeter meter;
    awaitTask(screen->state()._runTest(false));
    out.stallMs = meter.worstMs();
    const QList<SpeedTestResult> &results = screen->state().results();
    // The empty check comes first because first() needs an element.
    if (results.isEmpty() || results.first().sample.error)
        out.error = results.isEmpty() ? QStringLiteral("no result")
                                      : results.first().sample.error.value_or(QString());
    else
        out.downloadMbps = results.first().sample.downloadMbps;
    return out;
}

int run(double capMbps)
{
    StubCore core;
    if (!core.isLoaded()) {
        std::fprintf(stderr, "stand-in core: %s\n", qPrintable(core.loadError()));
        return 1;
    }
    core.reset();
    core.setMainThread();
    core.setSpeedTest(kSecondMs, capMbps);
    TunnelConfig::Fields f;
    f.server = QStringLiteral("127.0.0.1:9");
    f.userId = QStringLiteral("u");
    // Port 0 leaves the choice to the system, so the address in use is looked up once the tunnel
    // has started.
    f.listen = QStringLiteral("127.0.0.1:0");
    if (const auto failed = awaitTask(TavrinBridge::startTunnel(TunnelConfig(f)))) {
        std::fprintf(stderr, "tunnel: %s\n", qPrintable(*failed));
        return 1;
    }
    const QString listen = SpeedTestService::resolveSocksListen();

    MemoryPreferenceStore prefs;
    SpeedTestService service(prefs, Clock::system(), scaledTimings());
    std::optional<SpeedTestResult> result;
    bool ended = false;
    double worstStall = 0;
    QMap<int, double> phaseStall; // by the phase that was running
    {
        StallMeter meter;
        int phase = int(SpeedTestPhase::idle);
        auto run = service.run(QStringLiteral("bench"), f.server, listen,
                               [&result](const SpeedTestResult &r) { result = r; });
        // A phase change books the meter's reading under the phase that just ended, then restarts
        // the meter for the new one. A phase entered twice keeps its larger value, and a key not
        // yet in the map reads as 0.
        QObject::connect(run.get(), &SpeedTestRun::progress, [&](const SpeedTestProgress &event) {
            if (int(event.phase) == phase)
                return;
            phaseStall[phase] = std::max(phaseStall[phase], meter.worstMs());
            worstStall = std::max(worstStall, meter.worstMs());
            meter.restart();
            phase = int(event.phase);
        });
        QObject::connect(run.get(), &SpeedTestRun::closed, [&ended] { ended = true; });
        // The main thread has to keep handling events here, or neither the run nor the meter's
        // timer would advance.
        while (!ended)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        // No change follows the last phase, so its reading is booked after the loop.
        phaseStall[phase] = std::max(phaseStall[phase], meter.worstMs());
        worstStall = std::max(worstStall, meter.worstMs());
    }
    if (!result || result->sample.error) {
        std::fprintf(stderr, "speed test failed: %s\n",
                     result ? qPrintable(result->sample.error.value_or(QString())) : "no result");
        return 1;
    }

    Plain plain;
    // The worker writes `plain` and the main thread reads it only after wait(), so no lock is
    // needed.
    QThread *worker = QThread::create([&plain, listen] { plain = plainTransfer(listen); });
    worker->start();
    while (!worker->isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    worker->wait();
    delete worker;
    // The plain transfer uses the same proxy, so the tunnel may stop only once the worker is done.
    awaitTask(TavrinBridge::stopTunnel());

    const SpeedTestSample &s = result->sample;
    std::printf("endpoint cap %.0f Mbit/s, %d ms per announced second\n", capMbps, kSecondMs);
    std::printf("download: client %.1f Mbit/s, plain %.1f Mbit/s, ratio %.2f\n", s.downloadMbps,
                plain.downloadMbps,
                plain.downloadMbps > 0 ? s.downloadMbps / plain.downloadMbps : 0);
    std::printf("upload:   client %.1f Mbit/s, plain %.1f Mbit/s, ratio %.2f\n", s.uploadMbps,
                plain.uploadMbps, plain.uploadMbps > 0 ? s.uploadMbps / plain.uploadMbps : 0);
    std::printf("latency %.2f ms, jitter %.2f ms\n", s.latencyMs, s.jitterMs);
    std::printf("longest main-thread stall during the test: %.2f ms\n", worstStall);
    // Indexed by the phase's integer value, so the order must follow SpeedTestPhase. The clamp
    // maps a value above 5 to the last name.
    const char *names[] = {"start", "latency", "download", "upload", "done", "error"};
    for (auto it = phaseStall.cbegin(); it != phaseStall.cend(); ++it)
        std::printf("  while %s: %.2f ms\n", names[std::clamp(it.key(), 0, 5)], it.value());
    return 0;
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // An argument that is not a number is read as 0.
    const double capMbps = argc > 1 ? QString::fromLocal8Bit(argv[1]).toDouble() : 2000;
    if (const int failed = run(capMbps))
        return failed;
    const OnScreen shown = onScreen(capMbps);
    if (!shown.error.isEmpty()) {
        std::fprintf(stderr, "speed test from the screen failed: %s\n", qPrintable(shown.error));
        return 1;
    }
    std::printf("from the shown screen: download %.1f Mbit/s, longest main-thread stall %.2f ms\n",
                shown.downloadMbps, shown.stallMs);
    return 0;
}
