#include "../support/support_rig.h"

#include "support/screenshot_rows.h"
#include "support/shown_texts.h"

#include "l10n/app_localizations.h"
#include "screens/stats/stats_screen.h"
#include "sim_records.h"
#include "stats/stats_screen_state.h"

class TstStatsScreenshots final : public QObject
{
    Q_OBJECT

private slots:
    // A week with traffic on several servers, and the error a failed load shows.
    void usage_data() { addScreenshotRows(true); }
    void usage()
    {
        QFETCH(ScreenshotVariant, variant);
        variant.apply();
        SupportRig rig;
        rig.window.resize(variant.size());
        auto *signedOut = rig.push(new StatsScreen(rig.loadedAccount()));
        QTRY_COMPARE(signedOut->state().phase(), StatsScreenState::Phase::failed);
        QVERIFY(!Screenshots::capture(rig.window, u"usage-error"_qs, variant).isEmpty());
        const auto t = AppLocalizations::current();
        verifyShownTexts(rig.window, {t->errUnexpectedError(), t->retry()});
        rig.navigator->pop();

        rig.signedIn();
        SimAccount *account = rig.sim.state().account(rig.accountId);
        const QDateTime now = rig.sim.state().now();
        const QList<SimNode> nodes = rig.sim.state().nodes();
        for (int day = 0; day < 7; ++day) {
            const SimNode &node = nodes.at(day % nodes.size());
            account->usage.append({now.addSecs(-day * 86400 - 600), node.id,
                                   qint64(40 + day * 13) << 20, qint64(300 + day * 70) << 20, 3});
        }
        auto *screen = rig.push(new StatsScreen(rig.scope().account()));
        QTRY_COMPARE(screen->state().phase(), StatsScreenState::Phase::shown);
        QVERIFY(!Screenshots::capture(rig.window, u"usage"_qs, variant).isEmpty());
        verifyShownTexts(rig.window, {t->statsUsageTitle(), t->statsSparklineTitle(),
                                      t->statsByNodeTitle(), t->statsUnlimited()});
    }
};

QTEST_MAIN(TstStatsScreenshots)
#include "tst_stats_screenshots.moc"
