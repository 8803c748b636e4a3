/*
 * Captures the power button in four situations for each screenshot variant. Every shot starts from
 * a disconnected button and has a drive function that changes its state, moves a manual clock and
 * advances a frame. Because time moves only when the function says so, each picture shows an exact
 * moment of the animation.
 */
#include "l10n/app_localizations.h"
#include "widgets/blur_cache.h"
#include "widgets/logo_power_button.h"

#include "support/manual_monotonic_clock.h"
#include "support/screenshot.h"
#include "support/screenshot_rows.h"

#include <QHBoxLayout>
#include <QTest>

#include <functional>

// The power button in each state it rests or pauses in, light and dark, English and Persian.
class TestLogoPowerButtonScreenshots final : public QObject
{
    Q_OBJECT

private slots:
    void states_data() { addScreenshotRows(); }
    void states()
    {
        QFETCH(ScreenshotVariant, variant);
        // Applied before the texts are fetched, so that the label is in the variant's language.
        variant.apply();
        const auto texts = AppLocalizations::current();
        QVERIFY(texts);

        struct Shot
        {
            const char *name;
            std::function<void(LogoPowerButton &, ManualMonotonicClock &)> drive;
        };
        const QList<Shot> shots{
            {"disconnected",
             [](LogoPowerButton &, ManualMonotonicClock &) {
             }},
            {"connecting",
             [](LogoPowerButton &b, ManualMonotonicClock &c) {
                 b.setState(TunnelState::connecting);
                 c.advanceMs(2600); // the middle ring half full
                 b.advanceFrame();
             }},
            {"connected",
             [](LogoPowerButton &b, ManualMonotonicClock &c) {
                 b.setState(TunnelState::connecting);
                 // 3000 of the 8400 ms run-up bring the mark to about 0.62, so the finish starts
                 // from a partly filled mark.
                 c.advanceMs(3000);
                 b.advanceFrame();
                 b.setState(TunnelState::connected);
                 c.advanceMs(1400 + 2960); // the finish and the whole bloom
                 // One frame is enough for both legs, because time left over from the finish
                 // counts towards the bloom.
                 b.advanceFrame();
             }},
            {"error",
             [](LogoPowerButton &b, ManualMonotonicClock &c) {
                 b.setState(TunnelState::connecting);
                 c.advanceMs(3000);
                 b.advanceFrame();
                 b.setState(TunnelState::error);
                 // A full mark takes 1400 ms to drain. This one is about 0.62 full and needs only
                 // some 874 ms, so the drain is over by now.
                 c.advanceMs(1400);
                 b.advanceFrame();
             }},
        };
        for (const Shot &shot : shots) {
            // The clock and the cache are declared before the page because the button holds on to
            // both; locals are destroyed in reverse order, so the button goes first.
            ManualMonotonicClock clock;
            BlurCache cache;
            QWidget page;
            auto *layout = new QHBoxLayout(&page);
            auto *button = new LogoPowerButton(TunnelState::disconnected, 180,
                                               texts->cnPowerLabel(), nullptr, clock, &cache);
            // The layout makes the button a child of the page, which then owns it.
            layout->addWidget(button, 0, Qt::AlignCenter);
            shot.drive(*button, clock);
            // Every state but the connecting one has come to rest.
            QCOMPARE(button->isTicking(), qstrcmp(shot.name, "connecting") == 0);
            QCOMPARE(button->accessibleName(), texts->cnPowerLabel());
            const QString path = Screenshots::capture(
                page, QStringLiteral("power_button_") + QString::fromLatin1(shot.name), variant,
                QSize(280, 280));
            QVERIFY(!path.isEmpty());
        }
    }
};

QTEST_MAIN(TestLogoPowerButtonScreenshots)
#include "tst_logo_power_button_screenshots.moc"
