/*
 * Checks the speed test's rules from tables, then drives a whole screen over SpeedTestRig. The
 * rule tests call SpeedTestScreenRules directly with fixed inputs. The screen tests start series
 * through the state's _runTest(), watch the phase and position it reports, and compare the widgets
 * with them. Those tests need connectFirst() before a run, except the one about the disconnected
 * state.
 */
#include "speed_test_rig.h"

#include "app/apply_language.h"
#include "l10n/app_localizations.h"
#include "screens/speedtest/leaderboard_row.h"
#include "screens/speedtest/phase_chips.h"
#include "screens/speedtest/speed_test_screen.h"
#include "screens/stats/fill_bar.h"
#include "speedtest/speed_test_screen_rules.h"
#include "speedtest/speed_test_service.h"
#include "widgets/filled_button.h"
#include "widgets/label.h"
#include "widgets/outlined_button.h"

#include <QSignalSpy>

Q_DECLARE_METATYPE(SpeedTestPhase)

namespace {
using Chip = SpeedTestScreenRules::Chip;
using Chips = std::array<Chip, 3>;

// The fixed figures are chosen to show rounding: 41.04 prints as 41.0, 37.6 as 38 and 2.14 as 2.1.
SpeedTestResult resultOf(const QString &label, double down, std::optional<QString> error = {})
{
    SpeedTestResult r;
    r.serverLabel = label;
    r.serverAddress = label + u":443"_qs;
    r.timestamp = QDateTime(QDate(2024, 3, 7), QTime(9, 5, 30));
    r.sample.downloadMbps = down;
    r.sample.uploadMbps = 41.04;
    r.sample.latencyMs = 37.6;
    r.sample.jitterMs = 2.14;
    r.sample.error = std::move(error);
    // A result with an error gets its whole sample replaced, so the speeds set above do not
    // survive next to the error.
    if (r.sample.error)
        r.sample = SpeedTestSample::failure(*r.sample.error);
    return r;
}
} // namespace
// The macro specialises a Qt template and so has to stand at global scope, after the alias but
// outside the unnamed namespace. Without it the table columns could not carry this type.
Q_DECLARE_METATYPE(Chips)

class TstSpeedTestScreen final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { applyLanguage(u"en"_qs); }

    void globalProgress_data()
    {
        QTest::addColumn<SpeedTestPhase>("phase");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("length");
        QTest::addColumn<double>("progress");
        QTest::newRow("latency does not move") << SpeedTestPhase::latency << 0.0 << 1 << 1 << 0.0;
        // Half of the download counts as 0.4 of a single test, not as half of it, because the
        // upload has its own share of the bar.
        QTest::newRow("download half") << SpeedTestPhase::download << 0.5 << 1 << 1 << 0.4;
        QTest::newRow("upload end") << SpeedTestPhase::upload << 1.0 << 1 << 1 << 1.0;
        QTest::newRow("done") << SpeedTestPhase::done << 0.0 << 1 << 1 << 1.0;
        // An error empties the bar whatever the fraction says; here 0.7 is ignored.
        QTest::newRow("error") << SpeedTestPhase::error << 0.7 << 1 << 1 << 0.0;
        // One finished test plus 0.4 of the second, spread over three, gives 1.4 / 3, about 0.467.
        QTest::newRow("second of three, download half")
            << SpeedTestPhase::download << 0.5 << 2 << 3 << (1 + 0.4) / 3;
        // Position 0 would make the count of finished tests -1; the progress has to stay at 0 and
        // not turn negative.
        QTest::newRow("position before the start") << SpeedTestPhase::idle << 0.0 << 0 << 3 << 0.0;
    }
    void globalProgress()
    {
        QFETCH(SpeedTestPhase, phase);
        QFETCH(double, fraction);
        QFETCH(int, position);
        QFETCH(int, length);
        QFETCH(double, progress);
        // Compared with a tolerance, since values such as 1.4 / 3 have no exact binary form.
        QVERIFY(qAbs(SpeedTestScreenRules::_globalProgress(phase, fraction, position, length) -
                     progress) < 1e-9);
    }

    void chips_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<SpeedTestPhase>("phase");
        QTest::addColumn<Chips>("chips");
        // The running flag outranks the phase: a download phase left over from a stopped run
        // lights no chip.
        QTest::newRow("not running")
            << false << SpeedTestPhase::download << Chips{Chip::idle, Chip::idle, Chip::idle};
        QTest::newRow("latency") << true << SpeedTestPhase::latency
                                 << Chips{Chip::active, Chip::idle, Chip::idle};
        // Phases before the current one read as done, so an upload implies that latency and
        // download are finished.
        QTest::newRow("upload") << true << SpeedTestPhase::upload
                                << Chips{Chip::done, Chip::done, Chip::active};
        QTest::newRow("done") << true << SpeedTestPhase::done
                              << Chips{Chip::done, Chip::done, Chip::done};
        // An error clears the chips even while the run is still marked as running, so no phase
        // looks finished.
        QTest::newRow("error") << true << SpeedTestPhase::error
                               << Chips{Chip::idle, Chip::idle, Chip::idle};
        QTest::newRow("idle") << true << SpeedTestPhase::idle
                              << Chips{Chip::idle, Chip::idle, Chip::idle};
    }
    void chips()
    {
        QFETCH(bool, running);
        QFETCH(SpeedTestPhase, phase);
        QFETCH(Chips, chips);
        QVERIFY(SpeedTestScreenRules::chips(running, phase) == chips);
    }

    void texts()
    {
        const auto t = AppLocalizations::current();
        QCOMPARE(SpeedTestScreenRules::_summaryLine(resultOf(u"a"_qs, 93.44), *t),
                 u"Download: 93.4 Mbps\nUpload: 41.0 Mbps   Latency: 38ms   Jitter: 2.1ms"_qs);
        // A failed result shows its error text alone, with no figures around it.
        QCOMPARE(SpeedTestScreenRules::_summaryLine(resultOf(u"a"_qs, 0, u"Exception: x"_qs), *t),
                 u"Exception: x"_qs);
        // The seconds are dropped, not rounded: 09:05:30 reads as 09:05.
        QCOMPARE(SpeedTestScreenRules::_formatTimestamp(resultOf(u"a"_qs, 1).timestamp),
                 u"2024-03-07 09:05"_qs);
        // A rate not yet measured shows a dash, which keeps it apart from a measured zero.
        QCOMPARE(SpeedTestScreenRules::rate(std::nullopt, *t), u"— Mbps"_qs);
        QCOMPARE(SpeedTestScreenRules::rate(12.345, *t), u"12.3 Mbps"_qs);
        // Sorted by download, 30 comes before 10 and the failed result goes last, so the order is
        // c, a, b.
        const QList<SpeedTestResult> ranked = SpeedTestScreenRules::leaderboard(
            {resultOf(u"a"_qs, 10), resultOf(u"b"_qs, 0, u"failed"_qs), resultOf(u"c"_qs, 30)});
        QCOMPARE(ranked.at(0).serverLabel, u"c"_qs);
        QCOMPARE(ranked.at(2).serverLabel, u"b"_qs);
    }

    // Disconnected: Start waits for a tunnel; "All servers" needs two saved servers and then
    // says why it cannot run.
    void buttonsFollowTheTunnelAndTheServers()
    {
        // One server is just below the limit for a series and two are just at it, so both sides of
        // the rule are covered.
        for (int servers : {1, 2}) {
            SpeedTestRig rig(servers);
            auto *screen = rig.push(new SpeedTestScreen(
                rig.tunnel(), rig.prefs, SpeedTestRig::timings(), SpeedTestRig::seriesTimings()));
            QVERIFY(!screen->startButton()->isEnabled());
            QVERIFY(screen->notConnected()->isVisibleTo(screen));
            QCOMPARE(screen->allButton()->isEnabled(), servers >= 2);
            if (servers >= 2) {
                // The button is enabled although no tunnel is up; the click has to end in a
                // message and start no series.
                screen->allButton()->click();
                QTRY_COMPARE(rig.snacks->currentText(),
                             AppLocalizations::current()->speedTestNotConnected());
                QVERIFY(!screen->state().running());
            }
        }
    }

    // A series over every server through the real tunnel holder and the stand-in core: each
    // is connected and measured in turn, the results rank by download, the history keeps them.
    void aSeriesOverAllServers()
    {
        SpeedTestRig rig(3);
        QVERIFY(rig.connectFirst());
        auto *screen = rig.push(new SpeedTestScreen(
            rig.tunnel(), rig.prefs, SpeedTestRig::timings(), SpeedTestRig::seriesTimings()));
        SpeedTestScreenState &state = screen->state();
        QList<int> positions;
        double badgedProgress = -1;
        // Connected before the series starts, so that no early change is missed. A failed QCOMPARE
        // in here only leaves the lambda, but still marks the test as failed.
        connect(&state, &SpeedTestScreenState::changed, screen, [&] {
            // Consecutive repeats are skipped, because the state reports many changes while it
            // stays at one position.
            if (positions.isEmpty() || positions.last() != state.position())
                positions.append(state.position());
            // Overwritten on every matching change, so it ends up holding the last download
            // progress seen for the second server. The initial -1 makes the later range check fail
            // if there was none.
            if (state.position() == 2 && state.phase() == SpeedTestPhase::download &&
                state.fraction() > 0)
                badgedProgress = state._globalProgress();
            if (state.running() && state.position() == 2)
                QCOMPARE(screen->seriesBadge()->text(), u"2/3"_qs);
        });
        awaitTask(state._runTest(true));
        QCOMPARE(state.results().size(), 3);
        QVERIFY(positions.contains(3));
        // With one of three tests finished, the bar has to lie between 1/3 and 2/3 while the
        // second one downloads.
        QVERIFY(badgedProgress > 1.0 / 3 && badgedProgress < 2.0 / 3);
        for (const SpeedTestResult &r : state.results()) {
            // value_or() keeps the message expression valid when there is no error to dereference.
            QVERIFY2(!r.sample.error, qPrintable(r.sample.error.value_or(QString())));
            QVERIFY(r.sample.downloadMbps > 0 && r.sample.uploadMbps > 0);
        }
        // Results are kept in the order of testing and not by speed, so index 1 belongs to the
        // second server.
        QCOMPARE(state.results().at(1).serverAddress, loopServer(2));
        QCOMPARE(rig.tunnel().activeIndex(), qint64(2)); // left on the last server
        QCOMPARE(rig.tunnel().state(), TunnelState::connected);

        // The view after the series: Done, the bar empty, the chips idle, the last figure.
        QVERIFY(!state.running());
        QCOMPARE(screen->phaseLabel()->text(), AppLocalizations::current()->speedTestDone());
        QCOMPARE(screen->progressBar()->fraction(), 0.0);
        QVERIFY(screen->chips()->states() == (Chips{Chip::idle, Chip::idle, Chip::idle}));
        QCOMPARE(screen->figure()->text(),
                 SpeedTestScreenRules::rate(state.results().last().sample.downloadMbps,
                                            *AppLocalizations::current()));
        const QList<LeaderboardRow *> board = screen->leaderboard();
        QCOMPARE(board.size(), 3);
        // Measured speeds differ from run to run, so the expected order is computed from the
        // results; texts() checks the ranking rule itself with fixed numbers.
        const QList<SpeedTestResult> ranked = SpeedTestScreenRules::leaderboard(state.results());
        for (int i = 0; i < 3; ++i) {
            // Ranks are shown from 1 while the list counts from 0.
            QCOMPARE(board.at(i)->rank(), i + 1);
            QCOMPARE(board.at(i)->titleLabel()->text(), ranked.at(i).serverLabel);
        }
        QCOMPARE(state.history().size(), 3);
        QCOMPARE(screen->historyCards().size(), 3);
    }

    // Stop cuts the series at once; the stopped test's result still joins the series that ran
    // it, but never one started after the Stop.
    void stopCutsTheRunningTest()
    {
        SpeedTestRig rig(2);
        QVERIFY(rig.connectFirst());
        auto *screen = rig.push(new SpeedTestScreen(
            rig.tunnel(), rig.prefs, SpeedTestRig::timings(), SpeedTestRig::seriesTimings()));
        SpeedTestScreenState &state = screen->state();
        // The task is kept and not awaited, so the test can act while the series is running.
        auto series = state._runTest(true);
        // Waits for the download, so that Stop hits a measurement in progress and not the time
        // before it.
        QTRY_COMPARE(state.phase(), SpeedTestPhase::download);
        // The same button starts and stops, depending on whether a series is running.
        screen->startButton()->click(); // Stop
        QVERIFY(!state.running());
        QCOMPARE(screen->phaseLabel()->text(), AppLocalizations::current()->speedTestIdle());
        QCOMPARE(screen->startButton()->text(), AppLocalizations::current()->speedTestStart());
        // The series' coroutine has to finish before the checks below; otherwise it could still
        // move on to the second server after them.
        awaitTask(std::move(series));
        QCOMPARE(rig.tunnel().activeIndex(), qint64(0)); // no other server was tested
        // Stop ends the series before the cut test has delivered its result, so the count is
        // polled and not read once.
        QTRY_COMPARE(state.results().size(), 1);         // the stopped test, when it ends
        QCOMPARE(screen->leaderboard().size(), 1);

        // Stopped again, then a new series at once: the old result stays out of it.
        auto again = state._runTest(false);
        QTRY_COMPARE(state.phase(), SpeedTestPhase::download);
        state._stopTest();
        awaitTask(std::move(again));
        // Read after the stopped task has ended and before the new one starts, so the difference
        // of 1 can come only from the new series.
        const quint64 stoppedSeries = state.seriesStarted();
        auto fresh = state._runTest(false);
        QCOMPARE(state.seriesStarted(), stoppedSeries + 1);
        awaitTask(std::move(fresh));
        // A run with false measures the connected server alone, so one result is right although
        // two servers are saved. A second entry here would be the late result of the stopped test.
        QCOMPARE(state.results().size(), 1);
        // The one result has to come from the test that ran to its end. The history below counts
        // three: two stopped tests and this one.
        QVERIFY(!state.results().first().sample.error);
        // The stopped tests were saved on their own when they ended.
        QTRY_COMPARE(state.history().size(), 3);
    }
};

QTEST_MAIN(TstSpeedTestScreen)
#include "tst_speed_test_screen.moc"
