/*
 * Captures the referral pages once per look and checks that the expected texts are visible in the
 * window. Each case applies its variant, seeds a BillingRig, sizes the window, pushes a page and
 * waits for the shown phase before it captures. That order matters: the texts are fetched once and
 * must be in the variant's language, and a capture taken earlier would show the progress.
 */
#include "billing_rig.h"

#include "support/screenshot_rows.h"
#include "support/shown_texts.h"

#include "l10n/app_localizations.h"
#include "screens/account/referral_screen.h"
#include "screens/account/referral_stats_screen.h"

// The invitation page with its QR code, its error view and the invite statistics with every
// state of a reward, in every look.
class TestReferralScreenshots final : public QObject
{
    Q_OBJECT

private slots:
    void invitation_data() { addScreenshotRows(true); }
    void invitation()
    {
        QFETCH(ScreenshotVariant, variant);
        // Has to come before the texts are fetched below, as the object is kept for the whole case
        // and would otherwise hold another language.
        variant.apply();
        const auto texts = AppLocalizations::current();
        BillingRig rig;
        rig.signIn();
        rig.account()->referralCode = u"K7Q2XM9A"_qs;
        // Sized before the push, so the page is laid out for the variant from the start.
        rig.window.resize(variant.size());
        auto *page = rig.push(new ReferralScreen(rig.scope()));
        QTRY_COMPARE(page->phase(), ReferralScreen::Phase::shown);
        QVERIFY(!Screenshots::capture(rig.window, u"referral"_qs, variant).isEmpty());
        verifyShownTexts(rig.window, {texts->referralTitle(), texts->referralHowItWorks(),
                                      texts->referralCopyLink(), u"K7Q2XM9A"_qs});

        // The same page is reused for the error view. The answer is replaced only after the first
        // capture, and for one request.
        rig.answer("GET", u"/v1/me/referrals"_qs, 500, "{}", 1);
        // Waiting for the refresh to end makes the capture show the error view and not the
        // progress before it.
        awaitTask(page->_refresh());
        QVERIFY(!Screenshots::capture(rig.window, u"referral-error"_qs, variant).isEmpty());
        verifyShownTexts(rig.window, {texts->referralLoadError(), texts->referralRetry()});
    }

    void statistics_data() { addScreenshotRows(true); }
    void statistics()
    {
        QFETCH(ScreenshotVariant, variant);
        variant.apply();
        const auto texts = AppLocalizations::current();
        BillingRig rig;
        rig.signIn();
        // Three invitees cover a granted reward, a pending one whose address is too long for its
        // line, and one without an address. Together they give the "3" looked for below.
        rig.addInvitee(u"ada.lovelace@invite.test"_qs, true, 40);
        rig.addInvitee(u"bartholomew.montgomery-featherstonehaugh@very-long-domain.invite.test"_qs,
                       false, 3);
        rig.addInvitee(QString(), false, 1);
        rig.window.resize(variant.size());
        auto *page = rig.push(new ReferralStatsScreen(rig.scope()));
        QTRY_COMPARE(page->phase(), ReferralStatsScreen::Phase::shown);
        QVERIFY(!Screenshots::capture(rig.window, u"referral-stats"_qs, variant).isEmpty());
        // The long address is cut with an ellipsis by design; the rest must fit.
        const QStringList shown = Screenshots::visibleTexts(&rig.window);
        // Each text is checked by itself, and a failure names the one that is missing.
        for (const QString &text : {texts->referralStatsTitle(), texts->referralStatsInvited(),
                                    texts->referralStatsPending(), texts->referralStatsGranted(),
                                    texts->referralInvitedHeader(), texts->referralRewardDays(7),
                                    texts->referralRewardPending(), texts->referralAnon(), u"3"_qs})
            QVERIFY2(shown.contains(text), qPrintable(text));
    }

    void statisticsEmpty_data() { addScreenshotRows(false); }
    void statisticsEmpty()
    {
        QFETCH(ScreenshotVariant, variant);
        variant.apply();
        const auto texts = AppLocalizations::current();
        BillingRig rig;
        rig.signIn();
        rig.window.resize(variant.size());
        auto *page = rig.push(new ReferralStatsScreen(rig.scope()));
        QTRY_COMPARE(page->phase(), ReferralStatsScreen::Phase::shown);
        QVERIFY(!Screenshots::capture(rig.window, u"referral-stats-empty"_qs, variant).isEmpty());
        // Nobody was invited, so the page shows its empty text and the counters read "0".
        verifyShownTexts(rig.window, {texts->referralEmpty(), u"0"_qs});
    }
};

QTEST_MAIN(TestReferralScreenshots)
#include "tst_referral_screenshots.moc"
