#include "billing_rig.h"

#include "l10n/app_localizations.h"
#include "screens/account/invite_code_card.h"
#include "screens/account/payment_row.h"
#include "screens/account/payments_card.h"
#include "screens/account/promo_card.h"
#include "screens/account/status_card.h"
#include "screens/account/status_card_row.h"
#include "screens/account/subscription_screen.h"
#include "widgets/filled_button.h"
#include "widgets/label.h"
#include "widgets/text_field.h"
#include "widgets/tinted_box.h"

using namespace std::chrono_literals;

namespace {
// Reads the current language on each call and keeps nothing, so a call made after a language
// change returns the new texts.
std::shared_ptr<AppLocalizations> texts()
{
    return AppLocalizations::current();
}

// The page pushed, once its first load has ended.
SubscriptionScreen *open(BillingRig &rig)
{
    auto *page = rig.push(new SubscriptionScreen(rig.scope()));
    // A page still loading after five seconds only leaves a warning in the log. The test goes on
    // with the unfinished page, and its own checks report the failure.
    if (!QTest::qWaitFor([page] { return !page->loading(); }, 5000))
        qWarning("the subscription page did not load");
    return page;
}

// A page's reload, begun by a redemption, has ended.
bool reloaded(BillingRig &rig, SubscriptionScreen *page, qsizetype meRequests)
{
    // Both conditions are needed. Right after the click loading() may still be false, so the
    // request count must first pass the one taken before the action, for example from 2 to 3. The
    // count alone would be satisfied in the middle of the reload, before the cards have their new
    // data. Callers must take meRequests before they trigger the redemption.
    return QTest::qWaitFor(
        [&] { return !page->loading() && rig.requests().count(u"GET /v1/me"_qs) > meRequests; },
        5000);
}
} // namespace

// The subscription page against the simulated control plane: what it loads and shows in every
// state of the account, redeeming promo and invite codes, the payments and the billing hand-off.
class TestSubscriptionScreen final : public QObject
{
    Q_OBJECT

private slots:
    // Runs before the first _data slot, so the tables built with texts() and the pages opened
    // later use the same default language.
    void initTestCase() { ScreenshotVariant{}.apply(); }

    void loadsInOrder()
    {
        BillingRig rig;
        rig.signIn();
        // Ten days is beyond the seven-day warning limit, which is why the chip is primary and the
        // warning box hidden further down.
        rig.addSubscription(u"active"_qs, 10 * 24h);
        rig.addPayment(1999, u"usd"_qs, u"succeeded"_qs);
        SubscriptionScreen *page = open(rig);
        // The account record, then the subscription (the record's refresh asks for it too), then
        // the payments.
        const QStringList asked = rig.requests();
        QCOMPARE(asked.first(), u"GET /v1/me"_qs);
        QCOMPARE(asked.last(), u"GET /v1/me/billing/payments"_qs);
        // One request exactly: a second would mean that the page loaded twice on opening.
        QCOMPARE(asked.count(u"GET /v1/me/billing/payments"_qs), 1);
        // Greater than zero rather than an exact place, because the subscription may be asked for
        // more than once; it only has to come after the account record.
        QVERIFY(asked.indexOf(u"GET /v1/me/billing/subscription"_qs) > 0);
        StatusCard *card = page->statusCard();
        QCOMPARE(card->planLabel()->text(), u"PRO"_qs);
        QCOMPARE(card->statusChip()->text(), texts()->subscriptionStatusActive());
        QCOMPARE(card->statusChip()->tone(), Label::Tone::primary);
        QVERIFY(card->warningBox()->isHidden());
        QCOMPARE(card->renewRow()->value()->text(), texts()->subscriptionAutoRenewOn());
        QCOMPARE(card->cycleRow()->value()->text(), u"12 "_qs + texts()->subscriptionMonths());
        QCOMPARE(card->billingButton()->text(), texts()->manageSubscription());
        QCOMPARE(page->paymentsCard()->rows().size(), 1);
        QCOMPARE(page->paymentsCard()->rows()[0]->amountLabel()->text(), u"19.99 USD"_qs);
        // With a payment there is no invite code to apply any more.
        QVERIFY(page->inviteCard()->isHidden());
    }

    // The status card in each state the simulator can put the account in.
    void states_data()
    {
        // Rows with an empty subscription exercise the card's plain face, the others its
        // subscription face. The title and notice columns are read accordingly in states().
        QTest::addColumn<QString>("plan");
        QTest::addColumn<int>("trialDays");        // -1: not on trial
        QTest::addColumn<QString>("subscription"); // "" none, else its status
        QTest::addColumn<int>("endInDays");
        QTest::addColumn<QString>("title");  // the plain face's title, or the chip's label
        QTest::addColumn<QString>("notice"); // the warning box's text, "" when hidden
        const auto t = texts();
        QTest::newRow("trial, 3 days")
            << u"free"_qs << 3 << QString() << 0 << t->trialStatusTitle() << QString();
        QTest::newRow("free, not on trial: inactive")
            << u"free"_qs << -1 << QString() << 0 << t->trialEndedTitle() << QString();
        QTest::newRow("pro without a record: the free plan")
            << u"pro"_qs << -1 << QString() << 0 << t->subscriptionFree() << QString();
        QTest::newRow("active") << u"pro"_qs << -1 << u"active"_qs << 40
                                << t->subscriptionStatusActive() << QString();
        // The row says 5 days but the warning says 4: states() takes an hour off, leaving 4 days
        // and 23 hours, and only whole days count.
        QTest::newRow("expiring in 5 days")
            << u"pro"_qs << -1 << u"active"_qs << 5 << t->subscriptionStatusActive()
            << t->subscriptionExpiringWarning(4);
        QTest::newRow("expired") << u"free"_qs << -1 << u"expired"_qs << -20
                                 << t->subscriptionStatusExpired()
                                 << t->subscriptionBannerExpiredBody();
    }
    void states()
    {
        QFETCH(QString, plan);
        QFETCH(int, trialDays);
        QFETCH(QString, subscription);
        QFETCH(int, endInDays);
        QFETCH(QString, title);
        QFETCH(QString, notice);
        BillingRig rig;
        std::optional<std::chrono::seconds> trial;
        // The spare hour keeps the count steady while the page loads: 3 days and 1 hour is still 3
        // whole days some seconds later, whereas exactly 3 days would already have dropped to 2.
        // Without a trial the optional stays empty.
        if (trialDays >= 0)
            trial = std::chrono::seconds(trialDays * 86400 + 3600);
        rig.signIn(plan, trial);
        // An hour less than whole days, so the count is again far from a day boundary. 40 days
        // becomes 39 days and 23 hours, well clear of the warning; -20 days becomes 20 days and 1
        // hour past the end.
        if (!subscription.isEmpty())
            rig.addSubscription(subscription, std::chrono::seconds(endInDays * 86400 - 3600));
        SubscriptionScreen *page = open(rig);
        StatusCard *card = page->statusCard();
        // Without a subscription there is no chip or warning to examine, so the plain face is
        // checked and the test returns. The button offers an upgrade here instead of managing the
        // subscription.
        if (subscription.isEmpty()) {
            QCOMPARE(card->titleLabel()->text(), title);
            QVERIFY(card->titleLabel()->isVisible());
            QCOMPARE(card->billingButton()->text(), texts()->subscriptionUpgrade());
            if (trialDays >= 0)
                QCOMPARE(card->bodyLabel()->text(), texts()->trialStatusBody(trialDays));
            return;
        }
        QCOMPARE(card->statusChip()->text(), title);
        QCOMPARE(card->warningBox()->isVisible(), !notice.isEmpty());
        if (!notice.isEmpty())
            QCOMPARE(card->warningLabel()->text(), notice);
        const bool expired = subscription == u"expired";
        // Expired is tested first because it has a notice too; asking about the notice first would
        // expect the warning tone for it.
        QCOMPARE(card->statusChip()->tone(), expired            ? Label::Tone::error
                                             : notice.isEmpty() ? Label::Tone::primary
                                                                : Label::Tone::warningStrong);
        // The end date is highlighted together with the notice, for an expired subscription as
        // well as for one about to end.
        QCOMPARE(card->endRow()->highlighted(), !notice.isEmpty());
    }

    // Redeeming reloads the page, and the reload must not wipe the success message that the user
    // has just been given.
    void promoSuccessStaysThroughTheReload()
    {
        BillingRig rig;
        rig.signIn(u"free"_qs);
        SubscriptionScreen *page = open(rig);
        QCOMPARE(page->statusCard()->plain(), StatusCard::Plain::lapsed);
        PromoCard *promo = page->promoCard();
        // Taken before typing, because Return starts the redemption and reloaded() compares
        // against this count.
        const qsizetype before = rig.requests().count(u"GET /v1/me"_qs);
        promo->codeField()->setFocus();
        // Typed in lower case and sent with Return, so this covers the keyboard path; the other
        // promo tests set the text and call _apply() directly.
        QTest::keyClicks(promo->codeField(), u"welcome30"_qs);
        QTest::keyClick(promo->codeField(), Qt::Key_Return);
        QVERIFY(reloaded(rig, page, before));
        QVERIFY(rig.requests().contains(u"POST /v1/me/promo/redeem"_qs));
        QCOMPARE(promo->successLabel()->text(), texts()->promoSuccessDays(30));
        QVERIFY(promo->successLabel()->isVisible());
        QVERIFY(promo->codeField()->text().isEmpty());
        // The reload brought the new subscription.
        QVERIFY(page->statusCard()->subscription().has_value());
        QCOMPARE(page->statusCard()->statusChip()->text(), texts()->subscriptionStatusActive());
        // The keyboard is back in the card.
        QTRY_VERIFY(promo->isAncestorOf(QApplication::focusWidget()));
    }

    // The first two rows let the simulator refuse the code. The third replaces its answer with a
    // 500 whose body carries only a detail text, so the card has no known code to translate and
    // must show the generic message.
    void promoRefusals_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("status"); // 0: the simulator's own answer
        QTest::addColumn<QString>("message");
        const auto t = texts();
        QTest::newRow("unknown") << u"NOPE"_qs << 0 << t->promoNotFound();
        QTest::newRow("lapsed code") << u"LASTYEAR"_qs << 0 << t->promoUnavailable();
        QTest::newRow("server error: no code") << u"WELCOME30"_qs << 500 << t->promoErrorGeneric();
    }
    void promoRefusals()
    {
        QFETCH(QString, code);
        QFETCH(int, status);
        QFETCH(QString, message);
        BillingRig rig;
        rig.signIn(u"free"_qs);
        SubscriptionScreen *page = open(rig);
        // Opening the page has already requested the payments. Forgetting those requests lets the
        // last check prove that the refusal caused no further load.
        rig.sim.clearJournal();
        if (status)
            rig.answer("POST", u"/v1/me/promo/redeem"_qs, status, "{\"detail\":\"down\"}");
        PromoCard *promo = page->promoCard();
        promo->codeField()->setText(code);
        // Waits for the whole redemption to end, so the label, the busy flag and the button can be
        // checked at once without polling.
        awaitTask(promo->_apply());
        QCOMPARE(promo->errorLabel()->text(), message);
        QVERIFY(promo->errorLabel()->isVisible());
        QVERIFY(promo->successLabel()->isHidden());
        // The refused code stays in the field for correction; after a success the field is emptied
        // instead.
        QCOMPARE(promo->codeField()->text(), code);
        QVERIFY(!promo->busy() && promo->applyButton()->isEnabled());
        // A refusal does not reload the page.
        QVERIFY(!rig.requests().contains(u"GET /v1/me/billing/payments"_qs));
    }

    void promoUsedTwice()
    {
        BillingRig rig;
        rig.signIn(u"free"_qs);
        SubscriptionScreen *page = open(rig);
        PromoCard *promo = page->promoCard();
        promo->codeField()->setText(u"ONCEONLY"_qs);
        awaitTask(promo->_apply());
        QCOMPARE(promo->successLabel()->text(), texts()->promoSuccessDays(7));
        // The successful redemption started a reload. Waiting for it keeps the second attempt from
        // running into the first one's aftermath.
        QTRY_VERIFY(!page->loading());
        promo->codeField()->setText(u"ONCEONLY"_qs);
        awaitTask(promo->_apply());
        QCOMPARE(promo->errorLabel()->text(), texts()->promoAlreadyUsed());
        // The next attempt cleared the earlier success.
        QVERIFY(promo->successLabel()->isHidden());
    }

    void inviteCodeTypedAndApplied()
    {
        BillingRig rig;
        rig.signIn(u"free"_qs);
        // The code must belong to another account, as redeeming one's own is refused. The
        // reference is kept to compare the id after the redemption.
        SimAccount &friendAccount = rig.sim.state().createAccount();
        friendAccount.referralCode = u"AB-C_D"_qs;
        SubscriptionScreen *page = open(rig);
        InviteCodeCard *invite = page->inviteCard();
        QVERIFY(invite->isVisible());
        invite->codeField()->setFocus();
        // The field drops the exclamation mark while typing but keeps dash, underscore and letter
        // case: "ab-c!_d" becomes "ab-c_d". The upper-casing shows only in the request body, which
        // carries "AB-C_D".
        QTest::keyClicks(invite->codeField(), u"ab-c!_d"_qs);
        QCOMPARE(invite->codeField()->text(), u"ab-c_d"_qs);
        const qsizetype before = rig.requests().count(u"GET /v1/me"_qs);
        QTest::mouseClick(invite->applyButton(), Qt::LeftButton);
        QVERIFY(reloaded(rig, page, before));
        const auto sent = rig.sim.journalFor(u"/v1/me/referral"_qs);
        // One click must send one redemption. The checks after it follow the code from the request
        // body to the account's referredBy in the simulator.
        QCOMPARE(sent.size(), 1);
        QVERIFY2(sent[0].body.contains("\"AB-C_D\""), sent[0].body.constData());
        QCOMPARE(rig.account()->referredBy, friendAccount.id);
        // Applied, and still so after the reload it started.
        QVERIFY(invite->applied());
        QVERIFY(invite->appliedRow()->isVisible());
        QVERIFY(!invite->codeField()->isVisible());
    }

    void inviteRefusals_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("available");
        QTest::addColumn<QString>("message");
        const auto t = texts();
        QTest::newRow("unknown") << u"NOBODY1"_qs << true << t->referralRedeemUnknownCode();
        // An empty code stands for the account's own, which is known only once the rig has signed
        // in; inviteRefusals() fills it in.
        QTest::newRow("own code") << QString() << true << t->referralRedeemSelfCode();
        QTest::newRow("unavailable") << u"NOBODY1"_qs << false << t->referralRedeemUnavailable();
    }
    void inviteRefusals()
    {
        QFETCH(QString, code);
        QFETCH(bool, available);
        QFETCH(QString, message);
        BillingRig rig;
        rig.signIn(u"free"_qs);
        // Set before the page opens, so that both the load and the redemption see the same
        // setting.
        rig.sim.state().settings().referralsAvailable = available;
        SubscriptionScreen *page = open(rig);
        InviteCodeCard *invite = page->inviteCard();
        const QString typed = code.isEmpty() ? rig.account()->referralCode : code;
        invite->codeField()->setText(typed);
        awaitTask(invite->_apply());
        QCOMPARE(invite->errorLabel()->text(), message);
        QVERIFY(!invite->applied());
        // As with promo codes, a refusal leaves the typed text in place, and the card does not
        // switch to its applied state.
        QCOMPARE(invite->codeField()->text(), typed);
    }

    void paymentsList_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("shown");
        QTest::newRow("none") << 0 << 0;
        QTest::newRow("one") << 1 << 1;
        QTest::newRow("25: the first 20") << 25 << 20;
    }
    void paymentsList()
    {
        QFETCH(int, count);
        QFETCH(int, shown);
        BillingRig rig;
        rig.signIn();
        const QStringList statuses{u"succeeded"_qs, u"refunded"_qs, u"failed"_qs, u"pending"_qs};
        // Gives each payment its own amount and cycles through the four statuses, so a row can be
        // told from its neighbours: index 0 is 1.00 EUR and succeeded, index 1 is 1.01 EUR and
        // refunded.
        for (int i = 0; i < count; ++i)
            rig.addPayment(100 + i, u"eur"_qs, statuses[i % 4], i);
        SubscriptionScreen *page = open(rig);
        PaymentsCard *payments = page->paymentsCard();
        QCOMPARE(payments->rows().size(), shown);
        QCOMPARE(payments->emptyLabel()->isVisible(), count == 0);
        // The invite card is offered only to an account without payments, so it appears exactly
        // when the list is empty.
        QCOMPARE(page->inviteCard()->isVisible(), count == 0);
        if (count == 0)
            return;
        // In the order served.
        QCOMPARE(payments->rows()[0]->amountLabel()->text(), u"1.00 EUR"_qs);
        QCOMPARE(payments->rows()[0]->statusLabel()->text(), u"SUCCEEDED"_qs);
        QCOMPARE(payments->rows()[0]->detailLabel()->text(),
                 u"card · "_qs + PaymentRow::_formatDate(rig.account()->payments[0].createdAt));
        // The second payment is the refunded one, hence the strong warning tone.
        if (count > 1)
            QCOMPARE(payments->rows()[1]->statusLabel()->tone(), Label::Tone::warningStrong);
    }

    void billing_data()
    {
        QTest::addColumn<bool>("browserOpens");
        QTest::newRow("opened signed in") << true;
        QTest::newRow("no browser: the root is copied") << false;
    }
    void billing()
    {
        QFETCH(bool, browserOpens);
        BillingRig rig;
        rig.signIn();
        // Decides what the link opener reports back. The attempt is recorded in opened either way,
        // so both rows share the checks up to the branch.
        rig.links.answer = browserOpens;
        SubscriptionScreen *page = open(rig);
        QTest::mouseClick(page->statusCard()->billingButton(), Qt::LeftButton);
        // Polls, because the page must first fetch a one-time link from the server before it has
        // anything to open.
        QTRY_COMPARE(rig.links.opened.size(), 1);
        QVERIFY(rig.links.opened[0].toString().startsWith(BillingRig::linkBase() +
                                                          u"/web/handoff?nonce="_qs));
        const auto handoffs = rig.sim.journalFor(u"/v1/auth/web-handoff"_qs);
        QCOMPARE(handoffs.size(), 1);
        // The hand-off names the page where the browser should arrive after signing in.
        QVERIFY(handoffs[0].body.contains("/app/subscription"));
        if (browserOpens) {
            // Lets outstanding work finish first; otherwise a message that was merely late would
            // pass for no message.
            rig.drain();
            QVERIFY(rig.snackTexts().isEmpty());
            return;
        }
        // The site root, not the one-time link, is what the user gets to open by hand.
        QString root = rig.sim.primaryBaseUrl();
        // Cuts four characters, the length of a trailing "/api", from the server's base address to
        // get the site root.
        root.chop(4);
        QTRY_COMPARE(rig.snackTexts(), QStringList{texts()->couldNotOpenBrowser(root)});
        QCOMPARE(QGuiApplication::clipboard()->text(), root);
    }

    void billingSignedOutOpensTheRoot()
    {
        // Uses loadedAccount() in place of signIn(). The opened address is the base given here
        // without its "/api" ending, and the empty journal shows that no hand-off was attempted.
        BillingRig rig(u"https://billing.tavrin.test/api"_qs);
        rig.loadedAccount();
        SubscriptionScreen *page = open(rig);
        QTest::mouseClick(page->statusCard()->billingButton(), Qt::LeftButton);
        QTRY_COMPARE(rig.links.opened, QList<QUrl>{QUrl(u"https://billing.tavrin.test"_qs)});
        QVERIFY(rig.sim.journalFor(u"/v1/auth/web-handoff"_qs).isEmpty());
    }

    void billingAfterLeavingSaysNothing()
    {
        BillingRig rig;
        rig.signIn();
        rig.links.answer = false;
        SubscriptionScreen *page = open(rig);
        // Holding the answer keeps _openCabinet() suspended long enough for the page to be popped
        // in the middle of it, so the hold must be set before the task starts.
        rig.hold(u"/v1/auth/web-handoff"_qs, 300);
        auto billing = page->_openCabinet();
        rig.navigator->pop();
        // The task has to finish cleanly with its page gone, so page is not touched after the pop.
        // The address still reaches the clipboard, but no message appears over whatever screen the
        // user has moved to.
        awaitTask(std::move(billing));
        rig.drain();
        QVERIFY(!QGuiApplication::clipboard()->text().isEmpty());
        QVERIFY(rig.snackTexts().isEmpty());
    }

    void newestReloadWins()
    {
        BillingRig rig;
        rig.signIn();
        SubscriptionScreen *page = open(rig);
        // Slows the payments answer so that two reloads can overlap.
        rig.hold(u"/v1/me/billing/payments"_qs, 400);
        auto first = page->_refresh();
        QTRY_VERIFY(rig.requests().contains(u"GET /v1/me/billing/payments"_qs));
        rig.addPayment(700, u"usd"_qs, u"succeeded"_qs);
        // Started before the first reload is awaited, and after the payment was added, so the two
        // can bring different lists.
        auto second = page->_refresh();
        awaitTask(std::move(second));
        // The page counts as loaded once the newest reload is done, whether or not an older one is
        // still pending.
        QVERIFY(!page->loading());
        QCOMPARE(page->paymentsCard()->rows().size(), 1);
        // Awaited as well, so that the late answer is really processed before the list is checked
        // again and no task outlives the rig.
        awaitTask(std::move(first));
        // The older answer, without the payment, came last and was dropped.
        QCOMPARE(page->paymentsCard()->rows().size(), 1);
        QVERIFY(page->inviteCard()->isHidden());
    }

    void languageChangeKeepsState()
    {
        BillingRig rig;
        rig.signIn(u"free"_qs);
        SubscriptionScreen *page = open(rig);
        page->promoCard()->codeField()->setText(u"NOPE"_qs);
        awaitTask(page->promoCard()->_apply());
        // Switches brightness and language at once while an error is on display. The message must
        // be translated anew, and the typed code must survive.
        ScreenshotVariant{ThemeBrightness::dark, u"fa"_qs, false}.apply();
        const auto fa = AppLocalizations::current();
        // Expected texts come from the Persian table fetched after the switch. The first
        // comparison polls, giving the widgets time to take up the new language; the ones after it
        // can then compare directly.
        QTRY_COMPARE(page->promoCard()->errorLabel()->text(), fa->promoNotFound());
        QCOMPARE(page->statusCard()->titleLabel()->text(), fa->trialEndedTitle());
        QCOMPARE(page->promoCard()->codeField()->text(), u"NOPE"_qs);
        // Restores the default for whatever runs next, since initTestCase() applies it only once.
        ScreenshotVariant{}.apply();
    }
};

QTEST_MAIN(TestSubscriptionScreen)
#include "tst_subscription_screen.moc"
