/*
 * Tests the usage screen from two sides. With ScriptedLoader the test itself decides when each
 * load ends and with what, which makes late, failed and overlapping loads repeatable. One test
 * instead goes through the account holder to the simulator, with usage records and an injected
 * fault. The quota card is also checked alone, fed directly with reports.
 */
#include "../support/support_rig.h"

#include "app/apply_language.h"
#include "l10n/app_localizations.h"
#include "screens/stats/by_node_card.h"
#include "screens/stats/fill_bar.h"
#include "screens/stats/node_row.h"
#include "screens/stats/quota_card.h"
#include "screens/stats/sparkline_card.h"
#include "screens/stats/sparkline_painter.h"
#include "screens/stats/stats_screen.h"
#include "screens/support/centered_state.h"
#include "sim_records.h"
#include "stats/stats_screen_state.h"
#include "theme/theme.h"
#include "util/shared_outcome.h"
#include "widgets/label.h"
#include "widgets/segmented_button.h"

#include <QAbstractButton>

namespace {
// A loader whose answers the test gives, one per load, in any order.
struct ScriptedLoader
{
    // One load that has started: the period it asked for and the outcome it is waiting on.
    struct Pending
    {
        QString period;
        SharedOutcome<std::optional<StatsBundle>> answer;
    };
    // Shared with the loader and with every waiting coroutine, so the list stays valid for
    // whichever of them lives longest.
    std::shared_ptr<QList<Pending>> pending = std::make_shared<QList<Pending>>();

    // A load left unanswered fails when the test ends, as a request does when its reply comes,
    // so no waiting load outlives the test.
    ~ScriptedLoader()
    {
        // Goes over answered loads too, so setValue() has to accept a second call.
        for (Pending &p : *pending)
            p.answer.setValue(std::nullopt);
    }

    StatsScreenState::Loader loader() const
    {
        // A copy of the pointer is captured instead of this, so the returned function does not
        // depend on the ScriptedLoader object.
        auto list = pending;
        // The lambda only forwards and is not a coroutine itself. Captures live in the closure,
        // which may be gone while a coroutine is suspended, whereas the parameters of wait() are
        // kept in its own frame.
        return [list](QString period) -> QCoro::Task<std::optional<StatsBundle>> {
            return wait(list, std::move(period));
        };
    }
    static QCoro::Task<std::optional<StatsBundle>> wait(std::shared_ptr<QList<Pending>> list,
                                                        QString period)
    {
        Pending p{period, {}};
        // Runs before the first suspension, and a QCoro task starts at once, so the entry is
        // visible to the test as soon as the load has been started.
        list->append(p);
        // Awaits its own copy and not the list's element, because a later load may append and move
        // the elements. Both copies refer to the same outcome, so answer() reaches this one.
        auto answer = p.answer;
        std::optional<StatsBundle> bundle = co_await answer;
        co_return bundle;
    }
    // The index counts loads in the order they started. Callers check the screen right after this
    // call without running the event loop, so the waiting load has to resume within it.
    void answer(int index, std::optional<StatsBundle> bundle)
    {
        (*pending)[index].answer.setValue(std::move(bundle));
    }
};

// Fills only what the quota card reads; a remaining amount of -1 stands for an unlimited account.
StatsBundle bundleOf(qint64 used, qint64 remaining, const QString &period = u"7d"_qs)
{
    StatsBundle b;
    b.report.period = period;
    b.report.totalBytes = used;
    b.report.quotaRemaining = remaining;
    return b;
}
} // namespace

class TstStatsScreen final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { applyLanguage(u"en"_qs); }

    // Only the newest load is shown: an older one that ends later is dropped.
    void aNewerLoadSupersedesAnOlderOne()
    {
        // Declared before the screen and therefore destroyed after it, so the last answers are
        // given when the screen is already gone.
        ScriptedLoader script;
        // Creating the screen already starts a load, for the default period of 7 days.
        StatsScreen screen(new StatsScreenState(script.loader()));
        QCOMPARE(script.pending->size(), 1);
        QCOMPARE(script.pending->at(0).period, u"7d"_qs);
        QCOMPARE(screen.state().phase(), StatsScreenState::Phase::loading);

        screen.periods()->segment(2)->click(); // 30d
        QCOMPARE(script.pending->size(), 2);
        QCOMPARE(script.pending->at(1).period, u"30d"_qs);
        // The second load is answered first, while the first is still waiting.
        script.answer(1, bundleOf(3000, -1, u"30d"_qs));
        QCOMPARE(screen.state().phase(), StatsScreenState::Phase::shown);
        // If this late answer were accepted, the total would fall from 3000 to 7 and the figures
        // would belong to the wrong period.
        script.answer(0, bundleOf(7, -1)); // the older one, late
        QCOMPARE(screen.state().bundle().report.totalBytes, qint64(3000));
        // 3000 / 1024 is about 2.93.
        QCOMPARE(screen.quotaCard()->usedLabel()->text(), u"2.93 KB"_qs);

        // The period already shown loads nothing.
        screen.periods()->segment(2)->click();
        QCOMPARE(script.pending->size(), 2);
        QCOMPARE(screen.state().loadsStarted(), quint64(2));
    }

    // A load that fails shows an error and a retry, never "0 B, unlimited".
    void aFailedLoadOffersARetry()
    {
        ScriptedLoader script;
        StatsScreen screen(new StatsScreenState(script.loader()));
        script.answer(0, std::nullopt);
        QCOMPARE(screen.state().phase(), StatsScreenState::Phase::failed);
        QCOMPARE(screen.currentBody()->objectName(), u"stats_failed"_qs);
        QCOMPARE(screen.errorState()->textLabel()->text(),
                 AppLocalizations::current()->errUnexpectedError());
        // The retry has to start a new load for the period that failed, not reuse the failed one.
        screen.findChild<QAbstractButton *>(u"stats_retry"_qs)->click();
        QCOMPARE(script.pending->size(), 2);
        QCOMPARE(script.pending->at(1).period, u"7d"_qs);
        script.answer(1, bundleOf(900, 100));
        QCOMPARE(screen.currentBody()->objectName(), u"stats_scroll"_qs);
    }

    // The quota card's rules as the user sees them.
    void quotaCard_data()
    {
        QTest::addColumn<qint64>("used");
        QTest::addColumn<qint64>("remaining");
        QTest::addColumn<QString>("period");
        QTest::addColumn<bool>("pill");
        QTest::addColumn<QString>("beside");
        QTest::addColumn<bool>("warning");
        const auto t = AppLocalizations::current();
        // Without a quota the label beside the used amount names the period; with a quota it names
        // the total.
        QTest::newRow("unlimited") << qint64(5) << qint64(-1) << u"30d"_qs << true
                                   << t->statsUsedInPeriod(t->statsPeriod30d()) << false;
        QTest::newRow("unknown period reads as 7 days")
            << qint64(5) << qint64(-1) << u"weird"_qs << true
            << t->statsUsedInPeriod(t->statsPeriod7d()) << false;
        // The total in the label is 900 + 100, and it stays in bytes because it is below 1024.
        QTest::newRow("90 % warns") << qint64(900) << qint64(100) << u"7d"_qs << false
                                    << t->statsUsedOf(u"1000 B"_qs) << true;
        QTest::newRow("89.9 %") << qint64(899) << qint64(101) << u"7d"_qs << false
                                << t->statsUsedOf(u"1000 B"_qs) << false;
        // A quota of zero still counts as a quota: no unlimited pill, a total of 0 B and no
        // warning.
        QTest::newRow("nothing of nothing")
            << qint64(0) << qint64(0) << u"7d"_qs << false << t->statsUsedOf(u"0 B"_qs) << false;
    }
    void quotaCard()
    {
        QFETCH(qint64, used);
        QFETCH(qint64, remaining);
        QFETCH(QString, period);
        QFETCH(bool, pill);
        QFETCH(QString, beside);
        QFETCH(bool, warning);
        QuotaCard card;
        UsageReport report;
        report.totalBytes = used;
        report.quotaRemaining = remaining;
        report.period = period;
        card.setReport(report);
        // The card is never shown, so isVisible() would be false for all its parts; isVisibleTo()
        // asks whether a part would appear if the card did.
        QCOMPARE(card.unlimitedPill()->isVisibleTo(&card), pill);
        QCOMPARE(card.ofLabel()->text(), beside);
        // The pill and the pair of bar and remaining label exclude each other, as a bar without a
        // total has nothing to measure.
        QCOMPARE(card.bar()->isVisibleTo(&card), !pill);
        QCOMPARE(card.remainingLabel()->isVisibleTo(&card), !pill);
        QCOMPARE(card.bar()->color(),
                 warning ? Theme::warningStrong() : Theme::current().colors.primary);
        QCOMPARE(card.remainingLabel()->tone(),
                 warning ? Label::Tone::warningStrong : Label::Tone::muted);
        QCOMPARE(card.planLabel()->isVisibleTo(&card), false);
    }

    // Through the account holder and the simulator: a signed-out account and a failed
    // request are errors; a served report shows its cards.
    void againstTheControlPlane()
    {
        SupportRig rig;
        auto *signedOut = rig.push(new StatsScreen(rig.loadedAccount()));
        QTRY_COMPARE(signedOut->state().phase(), StatsScreenState::Phase::failed);

        // Signs in before the account is looked up, since the lookup uses the rig's account id.
        rig.signedIn();
        SimAccount *account = rig.sim.state().account(rig.accountId);
        // The simulator's clock dates the records, so they fall within the last 7 days as the
        // simulator sees them.
        const QDateTime now = rig.sim.state().now();
        QStringList nodeIds;
        for (const SimNode &n : rig.sim.state().nodes())
            nodeIds.append(n.id);
        QVERIFY(nodeIds.size() >= 2);
        // Up and down add up to 10000 bytes here and 1000 in the next record. The total of 11000
        // reads 10.7 KB, the first server's share reads 9.77 KB, and that server has the full bar
        // as the largest.
        account->usage.append({now.addDays(-1), nodeIds.at(0), 1000, 9000, 1});
        account->usage.append({now.addDays(-2), nodeIds.at(1), 500, 500, 1});
        auto *screen = rig.push(new StatsScreen(rig.scope().account()));
        QTRY_COMPARE(screen->state().phase(), StatsScreenState::Phase::shown);
        QCOMPARE(screen->quotaCard()->usedLabel()->text(), u"10.7 KB"_qs);
        QCOMPARE(screen->byNodeCard()->rows().size(), 2);
        QCOMPARE(screen->byNodeCard()->rows().first()->bytesLabel()->text(), u"9.77 KB"_qs);
        QCOMPARE(screen->byNodeCard()->rows().first()->bar()->fraction(), 1.0);
        // The chart has one value for each of the 7 days although only two of them had traffic.
        QCOMPARE(screen->sparklineCard()->chart()->values().size(), 7);
        QVERIFY(!screen->sparklineCard()->noData()->isVisibleTo(screen));

        // Only the request for the per-server figures fails, yet the whole screen has to show the
        // error and not a partly filled report.
        SimFault fault;
        fault.method = "GET";
        fault.path = u"/v1/me/usage/by-node"_qs;
        fault.status = 503;
        rig.sim.addFault(fault);
        screen->periods()->segment(2)->click();
        QTRY_COMPARE(screen->state().phase(), StatsScreenState::Phase::failed);
        QCOMPARE(screen->currentBody()->objectName(), u"stats_failed"_qs);
        // The fault has to be removed before the retry, or the new load would meet the same 503.
        rig.sim.clearFaults();
        screen->findChild<QAbstractButton *>(u"stats_retry"_qs)->click();
        QTRY_COMPARE(screen->state().phase(), StatsScreenState::Phase::shown);
        // The retry keeps the period chosen before the failure and does not return to 7 days.
        QCOMPARE(screen->state().bundle().report.period, u"30d"_qs);
    }

    void languageChangeKeepsThePeriodAndFigures()
    {
        ScriptedLoader script;
        StatsScreen screen(new StatsScreenState(script.loader()));
        // Starts a second load, so the answer below goes to index 1; the first load stays
        // unanswered until the script is destroyed.
        screen.periods()->segment(0)->click();
        script.answer(1, bundleOf(900, 100, u"1d"_qs));
        // Switches the language while the screen exists, so its labels have to be rewritten in
        // place.
        ScreenshotVariant{ThemeBrightness::dark, u"fa"_qs}.apply();
        const auto fa = AppLocalizations::current();
        QCOMPARE(screen.periods()->selectedIndex(), 0);
        QCOMPARE(screen.periods()->segment(0)->text(), fa->statsPeriod1d());
        QCOMPARE(screen.quotaCard()->ofLabel()->text(), fa->statsUsedOf(u"1000 B"_qs));
        // Still two loads: the new texts are made from the report already held, without asking
        // again.
        QCOMPARE(script.pending->size(), 2);
        // Puts English back, because the language is global and would carry over into whatever
        // runs next.
        applyLanguage(u"en"_qs);
    }
};

QTEST_MAIN(TstStatsScreen)
#include "tst_stats_screen.moc"
