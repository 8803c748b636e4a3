// Paints the power button at 180 px for 600 frames of 60 Hz across a connecting-to-connected
// transition (the run-up, the finish and the whole bloom) and prints the mean and the worst
// frame time. Run: QT_QPA_PLATFORM=offscreen build/bin/bench_logo_power_button [dpr [folder]]
// With a folder it also writes every 50th frame there as a PNG, to look at.
#include "widgets/blur_cache.h"
#include "widgets/logo_power_button.h"

#include "support/manual_monotonic_clock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
struct Figures
{
    double meanMs = 0;
    double worstMs = 0;
    int worstFrame = 0;
    int misses = 0;
};

Figures run(BlurCache &cache, qreal dpr, const QString &folder = QString())
{
    ManualMonotonicClock clock;
    LogoPowerButton button(TunnelState::disconnected, 180, QStringLiteral("Power"), nullptr, clock,
                           &cache);
    button.setColours(QColor::fromRgba(0xFF00C853), QColor::fromRgba(0xFFFF5252), true);
    QImage frame(button.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(dpr);

    constexpr int frames = 600;
    constexpr int connectedAt = 330; // 5.5 s into the run-up, then 4.5 s of finish and bloom
    const int missesBefore = cache.misses();
    std::vector<double> times;
    times.reserve(frames);
    for (int i = 0; i < frames; ++i) {
        clock.advanceMs(1000.0 / 60.0);
        if (i == 0)
            button.setState(TunnelState::connecting);
        if (i == connectedAt)
            button.setState(TunnelState::connected);
        QElapsedTimer timer;
        timer.start();
        button.advanceFrame();
        frame.fill(QColor::fromRgba(0xFF12121F));
        {
            QPainter painter(&frame);
            button.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        }
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (!folder.isEmpty() && i % 50 == 0)
            frame.save(folder + QStringLiteral("/power-%1.png").arg(i, 3, 10, QLatin1Char('0')));
    }
    Figures f;
    for (double t : times)
        f.meanMs += t;
    f.meanMs /= double(times.size());
    const auto worst = std::max_element(times.begin(), times.end());
    f.worstMs = *worst;
    f.worstFrame = int(worst - times.begin());
    f.misses = cache.misses() - missesBefore;
    return f;
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const qreal dpr = argc > 1 ? QString::fromLocal8Bit(argv[1]).toDouble() : 1.0;
    BlurCache cache;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    const Figures cold = run(cache, dpr, folder);
    const Figures warm = run(cache, dpr);
    std::printf("power button, 180 px, device pixel ratio %.2g, 600 frames, connecting -> "
                "connected\n",
                dpr);
    std::printf(
        "  first run (empty blur cache): mean %.3f ms, worst %.3f ms (frame %d), %d blurs\n",
        cold.meanMs, cold.worstMs, cold.worstFrame, cold.misses);
    std::printf(
        "  second run (warm blur cache): mean %.3f ms, worst %.3f ms (frame %d), %d blurs\n",
        warm.meanMs, warm.worstMs, warm.worstFrame, warm.misses);
    return 0;
}
