/*
 * Takes pictures of the speed test screen in each of its main states, once for every screenshot
 * variant, and checks that the expected texts are visible. The steps form one chain on a single
 * screen: idle, running, leaderboard, history, cleared history. Each picture depends on the state
 * left by the step before, so their order matters.
 */
#include "speed_test_rig.h"

#include "support/screenshot_rows.h"
#include "support/shown_texts.h"

#include "l10n/app_localizations.h"
#include "screens/speedtest/speed_test_screen.h"
#include "widgets/segmented_button.h"
#include "widgets/text_button.h"

#include <QAbstractButton>

class TstSpeedTestScreenshots final : public QObject
{
    Q_OBJECT

private slots:
    // Disconnected, a series under way (chips and bar), its leaderboard, and the history.
    void speedTest_data() { addScreenshotRows(true); }
    void speedTest()
    {
        QFETCH(ScreenshotVariant, variant);
        // Applied before the localizations are fetched and the screen is built, so that both use
        // the variant's language.
        variant.apply();
        const auto t = AppLocalizations::current();
        SpeedTestRig rig(3);
        rig.window.resize(variant.size());
        auto *screen = rig.push(new SpeedTestScreen(
            rig.tunnel(), rig.prefs, SpeedTestRig::timings(), SpeedTestRig::seriesTimings()));
        QVERIFY(!Screenshots::capture(rig.window, u"speed-test-idle"_qs, variant).isEmpty());
        verifyShownTexts(rig.window, {t->speedTestNotConnected(), t->speedTestStart(),
                                      t->speedTestRunAll(), t->speedTestLatency()});

        QVERIFY(rig.connectFirst());
        SpeedTestScreenState &state = screen->state();
        auto series = state._runTest(true);
        // At the second server's upload the first result is already on the leaderboard, the
        // earlier chips are done and the badge reads 2/3, so one picture shows them all.
        QTRY_VERIFY(state.position() == 2 && state.phase() == SpeedTestPhase::upload);
        QVERIFY(!Screenshots::grab(rig.window, u"speed-test-running"_qs, variant).isEmpty());
        verifyShownTexts(rig.window, {t->speedTestPhaseUpload(), t->speedTestStop(), u"2/3"_qs,
                                      t->speedTestLeaderboard()});
        // The series has to end first, as the next picture expects the finished label.
        awaitTask(std::move(series));
        QVERIFY(!Screenshots::capture(rig.window, u"speed-test-leaderboard"_qs, variant).isEmpty());
        verifyShownTexts(rig.window, {t->speedTestDone(), t->speedTestLeaderboard()});

        screen->tabs()->segment(1)->click();
        QVERIFY(!Screenshots::capture(rig.window, u"speed-test-history"_qs, variant).isEmpty());
        verifyShownTexts(rig.window, {t->speedTestClearHistory()});
        // Clears the entries the series has just saved, which leads to the empty history for the
        // last picture.
        screen->clearButton()->click();
        QVERIFY(!Screenshots::capture(rig.window, u"speed-test-no-history"_qs, variant).isEmpty());
        verifyShownTexts(rig.window, {t->speedTestNoHistory()});
    }
};

QTEST_MAIN(TstSpeedTestScreenshots)
#include "tst_speed_test_screenshots.moc"
