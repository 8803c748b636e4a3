/*
 * Drives the subscription page through a simulated account and checks both its picture and its
 * words. A data row pairs one look with one state name; the test applies the look, reads the texts
 * that are then current, puts the account into the state through the rig and only then builds the
 * page. It waits for loading to end before it captures the window and looks for the expected
 * texts. A second test keeps one page open and takes it through a refused promo code and then an
 * accepted one.
 */
#include "billing_rig.h"

#include "support/screenshot_rows.h"
#include "support/shown_texts.h"

#include "l10n/app_localizations.h"
#include "screens/account/promo_card.h"
#include "screens/account/subscription_screen.h"
#include "widgets/text_field.h"

using namespace std::chrono_literals;

// The subscription page in every look and every state of the account: active with payments,
// ending soon with its warning, cancelled, expired, on trial, inactive and on a paid plan without a
// record, with a refused promo code and an applied one.
class TestSubscriptionScreenshots final : public QObject
{
    Q_OBJECT

private slots:
    void states_data()
    {
        QTest::addColumn<ScreenshotVariant>("variant");
        QTest::addColumn<QString>("state");
        // These strings are the keys that states() branches on. A name added here without its own
        // branch there ends in the last else and gets an expired record on a "pro" plan.
        for (const char *state :
             {"active", "expiring", "cancelled", "expired", "trial", "inactive", "free"})
            for (const ScreenshotVariant &v : Screenshots::variants(true))
                QTest::addRow("%s, %s", state, qPrintable(v.suffix()))
                    << v << QString::fromLatin1(state);
    }
    void states()
    {
        QFETCH(ScreenshotVariant, variant);
        QFETCH(QString, state);
        variant.apply();
        const auto texts = AppLocalizations::current();
        BillingRig rig;
        // These four texts are expected in every state; the branches below only add to them.
        QStringList expected{texts->subscription(), texts->promoCode(), texts->promoApply(),
                             texts->subscriptionHistory()};
        if (state == u"trial") {
            // That is 73 hours for an expected count of 3 days. The spare hour absorbs the time
            // the test takes, so fewer than three full days can never be left.
            rig.signIn(u"free"_qs, 3 * 24h + 1h);
            expected += {texts->trialStatusTitle(),         texts->trialStatusBody(3),
                         texts->referralRedeemTitle(),      texts->referralRedeemApply(),
                         texts->subscriptionHistoryEmpty(), texts->subscriptionUpgrade()};
        } else if (state == u"inactive") {
            // The same plan as in the trial case, but with no trial time given, so the page must
            // report the trial as ended.
            rig.signIn(u"free"_qs);
            expected += {texts->trialEndedTitle(), texts->trialEndedBody()};
        } else if (state == u"free") {
            // The state name matches the text expected on the page, not the plan: the account is
            // on "pro" and has no subscription record.
            rig.signIn(u"pro"_qs);
            expected += {texts->subscriptionFree(), texts->subscriptionFreeBody()};
        } else {
            rig.signIn(state == u"expired" ? u"free"_qs : u"pro"_qs);
            if (state == u"active") {
                rig.addSubscription(u"active"_qs, 200 * 24h);
                expected += {texts->subscriptionStatusActive(), texts->subscriptionExpiresAt(),
                             texts->subscriptionAutoRenewOn(), texts->manageSubscription()};
            } else if (state == u"expiring") {
                // The status is "active" as in the case above; only the nearer end, 5 days and a
                // spare hour, brings the warning.
                rig.addSubscription(u"active"_qs, 5 * 24h + 1h);
                expected +=
                    {texts->subscriptionStatusActive(), texts->subscriptionExpiringWarning(5)};
            } else if (state == u"cancelled") {
                // Status and end are those of the expiring case. The last argument alone turns the
                // expected status into cancelled.
                rig.addSubscription(u"active"_qs, 5 * 24h + 1h, true);
                expected +=
                    {texts->subscriptionStatusCancelled(), texts->subscriptionAutoRenewOff()};
            } else {
                // A negative offset puts the end 12 days in the past.
                rig.addSubscription(u"expired"_qs, -12 * 24h);
                expected +=
                    {texts->subscriptionStatusExpired(), texts->subscriptionBannerExpiredBody()};
            }
            // Amounts are in minor units and the codes in lower case: 1999 and "usd" must come out
            // as "19.99 USD".
            rig.addPayment(1999, u"usd"_qs, u"succeeded"_qs, 2);
            rig.addPayment(1999, u"usd"_qs, u"refunded"_qs, 33);
            rig.addPayment(499, u"eur"_qs, u"failed"_qs, 64);
            rig.addPayment(4999, u"eur"_qs, u"pending"_qs, 95);
            expected += {u"19.99 USD"_qs, u"SUCCEEDED"_qs, u"REFUNDED"_qs, u"FAILED"_qs};
        }
        rig.window.resize(variant.size());
        auto *page = rig.push(new SubscriptionScreen(rig.scope()));
        // A capture taken earlier could show the loading page instead of the state under test.
        QTRY_VERIFY(!page->loading());
        QVERIFY(!Screenshots::capture(rig.window, u"subscription-"_qs + state, variant).isEmpty());
        // Checked after the capture, so a missing text still leaves a picture to look at.
        verifyShownTexts(rig.window, expected);
    }

    void redeemed_data() { addScreenshotRows(true); }
    void redeemed()
    {
        QFETCH(ScreenshotVariant, variant);
        variant.apply();
        const auto texts = AppLocalizations::current();
        BillingRig rig;
        rig.signIn(u"free"_qs);
        rig.window.resize(variant.size());
        auto *page = rig.push(new SubscriptionScreen(rig.scope()));
        QTRY_VERIFY(!page->loading());
        page->promoCard()->codeField()->setText(u"NOPE"_qs);
        // Waiting for the task means the answer to the code has arrived before the picture is
        // taken.
        awaitTask(page->promoCard()->_apply());
        QVERIFY(
            !Screenshots::capture(rig.window, u"subscription-promo-refused"_qs, variant).isEmpty());
        verifyShownTexts(rig.window, {texts->promoNotFound()});

        page->promoCard()->codeField()->setText(u"WELCOME30"_qs);
        awaitTask(page->promoCard()->_apply());
        // The end of the card's task does not by itself say that the page has finished loading, so
        // that is awaited too.
        QTRY_VERIFY(!page->loading());
        QVERIFY(
            !Screenshots::capture(rig.window, u"subscription-promo-applied"_qs, variant).isEmpty());
        verifyShownTexts(rig.window,
                         {texts->promoSuccessDays(30), texts->subscriptionStatusActive()});
    }
};

// Supplies main() with a QApplication. The .moc include after it is needed because a Q_OBJECT
// class is defined in a .cpp file.
QTEST_MAIN(TestSubscriptionScreenshots)
#include "tst_subscription_screenshots.moc"
