/*
 * Checks the keyboard order of three account pages in English and Persian, plus the variants after
 * a failed load and after a payment. The data function applies each language in turn and stores
 * the expected stops as finished strings. The test then opens the page in English, switches the
 * language if the row asks for it, and compares the focus chain with those stops. A real Tab press
 * at the end confirms the first step.
 */
#include "billing_rig.h"

#include "support/focus_chain.h"

#include "app/apply_language.h"
#include "l10n/app_localizations.h"
#include "screens/account/referral_screen.h"
#include "screens/account/referral_stats_screen.h"
#include "screens/account/subscription_screen.h"

// The Tab order of the invitation, statistics and subscription pages from the window's first
// focus: each stop named in the interface language, in reading order.
class TestSubscriptionReferralFocusChains final : public QObject
{
    Q_OBJECT

private slots:
    // Runs before the rows are made and gives every page its starting language.
    void initTestCase() { applyLanguage(QStringLiteral("en")); }

    void screens_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QList<FocusStop>>("stops");
        for (const QString &language : {QStringLiteral("en"), QStringLiteral("fa")}) {
            // The names of the stops are read from the current texts, so the language has to be
            // applied before addRows fills them in.
            applyLanguage(language);
            addRows(language);
        }
        applyLanguage(QStringLiteral("en"));
    }
    void screens()
    {
        QFETCH(QString, language);
        QFETCH(QString, screen);
        QFETCH(QList<FocusStop>, stops);
        BillingRig rig;
        rig.signIn();
        // Must match the code written out in addRows, where it is part of the copy button's
        // expected name.
        rig.account()->referralCode = QStringLiteral("K7Q2XM9A");
        QWidget *page = nullptr;
        if (screen == u"invitation") {
            auto *invitation = rig.push(new ReferralScreen(rig.scope()));
            QTRY_COMPARE(invitation->phase(), ReferralScreen::Phase::shown);
            page = invitation;
        } else if (screen == u"invitation failed") {
            rig.answer("GET", QStringLiteral("/v1/me/referrals"), 500, "{}", 1);
            auto *invitation = rig.push(new ReferralScreen(rig.scope()));
            QTRY_COMPARE(invitation->phase(), ReferralScreen::Phase::failed);
            page = invitation;
        } else if (screen == u"statistics") {
            auto *stats = rig.push(new ReferralStatsScreen(rig.scope()));
            QTRY_COMPARE(stats->phase(), ReferralStatsScreen::Phase::shown);
            page = stats;
        } else {
            // Both subscription rows need an active subscription, here with 40 days, and it must
            // exist before the page loads. The payment is what tells the two rows apart.
            rig.addSubscription(QStringLiteral("active"), std::chrono::hours(24 * 40));
            if (screen == u"subscription with a payment")
                rig.addPayment(499, QStringLiteral("eur"), QStringLiteral("succeeded"));
            auto *subscription = rig.push(new SubscriptionScreen(rig.scope()));
            QTRY_VERIFY(!subscription->loading());
            page = subscription;
        }
        QWidget *first = FocusChain::shownFirstFocus(rig.window);
        Screenshots::settle(30);
        // The page was opened in English and is switched while it is shown. The Persian rows
        // therefore also check that its names are translated in place and that the focus survives
        // the change.
        if (language != u"en") {
            applyLanguage(language);
            Screenshots::settle(30);
        }
        // Read again from the application, because the widget that has the focus after the
        // language change is the one to start from.
        first = QApplication::focusWidget();
        QVERIFY2(first && first->objectName() == stops.first().objectName,
                 qPrintable(u"first focus: "_qs + (first ? first->objectName() : u"none"_qs)));
        // An empty result means that the whole chain matches; otherwise the text describes the
        // differences and becomes the failure message.
        const QString problem = FocusChain::differences(first, page, stops);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        // The key press goes through the real event handling, beyond the comparison above. It
        // needs a second stop, and the shortest row, the statistics, has exactly two.
        QTest::keyClick(first, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), stops.at(1).objectName);
        applyLanguage(QStringLiteral("en"));
    }

private:
    static void addRows(const QString &language)
    {
        const auto t = AppLocalizations::current();
        const FocusStop back{QStringLiteral("back_button"), t->wizardBack()};
        // Starts a row named for instance "fa, invitation" and fills its first two columns; the
        // caller adds the stops. The return type is spelled out to hand back a reference, as a
        // deduced one would ask for a copy of the row. The screen names must match those compared
        // in screens(), where an unknown one would end in the subscription branch.
        const auto row = [&language](const char *screen) -> QTestData & {
            return QTest::addRow("%s, %s", qPrintable(language), screen)
                   << language << QString::fromLatin1(screen);
        };
        // Common to both invitation rows: the bar stays usable when the load has failed.
        const QList<FocusStop> invitationBar{
            back,
            {QStringLiteral("referral_stats"), t->referralStatsTooltip()},
            {QStringLiteral("referral_reload"), t->ticketsRefresh()},
        };
        // The copy buttons follow the link; the code's button says what it copies.
        row("invitation") << invitationBar +
                                 QList<FocusStop>{
                                     {QStringLiteral("referral_copy_link"), t->referralCopyLink()},
                                     {QStringLiteral("referral_copy_code"),
                                      t->copy() + QStringLiteral(": K7Q2XM9A")},
                                 };
        // After a failure the copy buttons are no stops, and Retry takes their place behind the
        // bar.
        row("invitation failed") << invitationBar +
                                        QList<FocusStop>{
                                            {QStringLiteral("referral_retry"), t->referralRetry()},
                                        };
        row("statistics") << QList<FocusStop>{
            back,
            {QStringLiteral("referral_stats_reload"), t->ticketsRefresh()},
        };
        // The part of the subscription page that does not depend on a payment, shared by its two
        // rows.
        const QList<FocusStop> subscriptionTop{
            back,
            {QStringLiteral("subscription_reload"), t->ticketsRefresh()},
            {QStringLiteral("subscription_billing"), t->manageSubscription()},
            {QStringLiteral("redeem-promo-code"), t->promoCode()},
            {QStringLiteral("redeem-promo-apply"), t->promoApply()},
        };
        row("subscription") << subscriptionTop + QList<FocusStop>{
                                                     {QStringLiteral("redeem-referral-code"),
                                                      t->referralCodeLabel()},
                                                     {QStringLiteral("redeem-referral-submit"),
                                                      t->referralRedeemApply()},
                                                 };
        // Once paid, no invite code can be applied: its card and its stops are gone.
        row("subscription with a payment") << subscriptionTop;
    }
};

QTEST_MAIN(TestSubscriptionReferralFocusChains)
#include "tst_subscription_referral_focus_chains.moc"
