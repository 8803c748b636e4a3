/*
 * Drives the trial strip against a simulated server and checks both what it asks for and what the
 * user sees. The usual path is to set up the simulator, sign in, build a TrialBanner, show it
 * through the BannerRig, click a strip button, and then count requests and read messages, opened
 * links or the clipboard. The strip offers one step at a time, Telegram, e-mail or payment,
 * depending on the account and on what the server offers; a lapsed trial gets a promo code and
 * payment. Server settings and refusals have to be in place before the step that reads them.
 */
#include "appearance/banner_dismissals.h"
#include "banners/banner_palette.h"
#include "banners/promo_dialog.h"
#include "banners/trial_banner.h"
#include "l10n/app_localizations.h"
#include "theme/theme.h"
#include "widgets/kit_dialog.h"
#include "widgets/label.h"
#include "widgets/text_button.h"
#include "widgets/text_field.h"

#include "banner_rig.h"
#include "support/screenshot.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

using namespace std::chrono_literals;

namespace {
constexpr auto recheck = 250ms;
// Long enough that a loaded machine answers the link request well before it.
constexpr auto slowRecheck = 1500ms;

// findChild gives null when no button has that name, and callers use the result at once, so call
// this only when the strip has reached the step in question.
StripButton *button(TrialBanner &banner, const QString &name)
{
    return banner.findChild<StripButton *>(name);
}

// Looks once and does not wait, so callers poll it with QTRY_VERIFY when a dialog is about to open
// or close. Null means that none is visible.
KitDialog *openDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<KitDialog *>(w); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}
} // namespace

class TestTrialBanner final : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test and each data row, so a test that stops halfway in another theme or
    // language does not spoil the next one.
    void init() { ScreenshotVariant{}.apply(); }

    void telegramIsCheckedAgainAfterTheLinkWasOpened()
    {
        BannerRig r;
        // The spare 30 minutes keep the title steady: 5 h 30 min is shown as 5 h left, and the
        // short time the test takes cannot bring it down to 4.
        AccountProvider &account = r.signIn(u"free"_qs, std::chrono::hours(5) + 30min);
        TrialBanner banner(account, r.links, nullptr, BannerTimings{slowRecheck});
        r.show(&banner);
        // The state is read once, right after the first frame.
        QTRY_COMPARE(r.count(u"GET"_qs, u"/v1/me/telegram"_qs), 1);
        QTRY_COMPARE(shownButtons(banner.strip()), QStringList{u"Attach Telegram"_qs});
        QCOMPARE(banner.strip()->titleLabel()->text(), u"Trial: 5 h left"_qs);

        QTest::mouseClick(button(banner, u"trial_attach_telegram"_qs), Qt::LeftButton);
        QTRY_COMPARE(r.links.opened.size(), 1);
        QVERIFY(r.links.opened[0].toString().startsWith(BannerRig::linkBase() +
                                                        u"/telegram/start?token="_qs));
        QTRY_VERIFY(!banner.busy());
        // This is why the long delay is used here: with 250 ms, a slow machine might already have
        // sent the request by the time the banner is no longer busy.
        QCOMPARE(r.count(u"GET"_qs, u"/v1/me"_qs), 0); // not before the delay
        // The user finishes linking in Telegram meanwhile.
        r.rig.sim.state().account(r.rig.accountId)->telegramUsername = u"ada"_qs;
        QTRY_COMPARE(r.count(u"GET"_qs, u"/v1/me/telegram"_qs), 2);
        // The recheck reads the account first and the Telegram state after it. The last Telegram
        // request is the one compared, because the first was made when the banner was shown.
        const QStringList requests = r.rig.requests();
        QVERIFY(requests.indexOf(u"GET /v1/me"_qs) <
                requests.lastIndexOf(u"GET /v1/me/telegram"_qs));
        // Linked: the next step is the e-mail address.
        QTRY_COMPARE(shownButtons(banner.strip()), QStringList{u"Confirm email"_qs});
        QVERIFY(r.shownMessages().isEmpty());
    }

    // What leaves the client for the Telegram step, and what the user hears.
    void telegramLink_data()
    {
        QTest::addColumn<QString>("linkBase");
        QTest::addColumn<bool>("requestFails");
        QTest::addColumn<bool>("browserOpens");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QString>("message"); // "link" stands for the copied-link message
        QTest::addColumn<bool>("checkedAgain");
        const QString failed = u"Couldn't open the Telegram link. Try again."_qs;
        // The scheme of the link decides: https and tg are opened, while http, javascript and file
        // are refused before r.links is asked and give the same message as a failed request.
        QTest::newRow("https opens")
            << "https://t.tavrin.test" << false << true << true << "" << true;
        QTest::newRow("tg opens") << "tg://resolve" << false << true << true << "" << true;
        QTest::newRow("http is refused")
            << "http://t.tavrin.test" << false << true << false << failed << false;
        QTest::newRow("javascript is refused")
            << "javascript:alert(1)//" << false << true << false << failed << false;
        QTest::newRow("file is refused")
            << "file:///etc" << false << true << false << failed << false;
        QTest::newRow("request fails")
            << "https://t.tavrin.test" << true << true << false << failed << false;
        // A declined link counts as opened because the attempt reached r.links. The user can still
        // paste the copied link, so the recheck has to follow here too.
        QTest::newRow("browser declines: link copied")
            << "https://t.tavrin.test" << false << false << true << "link" << true;
    }
    void telegramLink()
    {
        QFETCH(QString, linkBase);
        QFETCH(bool, requestFails);
        QFETCH(bool, browserOpens);
        QFETCH(bool, opened);
        QFETCH(QString, message);
        QFETCH(bool, checkedAgain);
        BannerRig r;
        r.rig.sim.state().settings().linkBase = linkBase;
        r.links.answer = browserOpens;
        AccountProvider &account = r.signIn(u"free"_qs, std::chrono::hours(72));
        if (requestFails)
            r.refuse("POST", u"/v1/me/telegram/link"_qs);
        TrialBanner banner(account, r.links, nullptr, BannerTimings{recheck});
        r.show(&banner);
        QTRY_COMPARE(shownButtons(banner.strip()), QStringList{u"Attach Telegram"_qs});
        QTest::mouseClick(button(banner, u"trial_attach_telegram"_qs), Qt::LeftButton);
        QTRY_COMPARE(r.count(u"POST"_qs, u"/v1/me/telegram/link"_qs), 1);
        QTRY_VERIFY(!banner.busy());
        QCOMPARE(!r.links.opened.isEmpty(), opened);
        if (message == u"link") {
            // The full link is known only at run time, so it is taken from the clipboard, its
            // start is checked, and it is then expected inside the message.
            const QString link = QGuiApplication::clipboard()->text();
            QVERIFY(link.startsWith(linkBase));
            QTRY_COMPARE(r.shownMessages(),
                         QStringList{u"Could not open browser. Link copied: "_qs + link});
        } else if (!message.isEmpty()) {
            QTRY_COMPARE(r.shownMessages(), QStringList{message});
        } else {
            QVERIFY(r.shownMessages().isEmpty());
        }
        QVERIFY(button(banner, u"trial_attach_telegram"_qs)->isEnabled());
        // Three times 250 ms is 750 ms, enough for one recheck to arrive. Rows with checkedAgain =
        // true expect exactly one account request in that time.
        QTest::qWait(int(recheck.count()) * 3);
        QCOMPARE(r.count(u"GET"_qs, u"/v1/me"_qs) == 1, checkedAgain);
    }

    void emailStep_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("sent") << false;
        QTest::newRow("refused") << true;
    }
    void emailStep()
    {
        QFETCH(bool, fails);
        BannerRig r;
        // Takes the Telegram step away, so the strip goes straight to the e-mail step. Once
        // telegram() has a value the answer has arrived; until then the buttons are not settled.
        r.rig.sim.state().settings().telegramAvailable = false;
        AccountProvider &account = r.signIn(u"free"_qs, std::chrono::hours(72));
        if (fails)
            r.refuse("POST", u"/v1/auth/resend-verification"_qs);
        TrialBanner banner(account, r.links, nullptr, BannerTimings{recheck});
        r.show(&banner);
        QTRY_VERIFY(banner.telegram().has_value());
        QCOMPARE(shownButtons(banner.strip()), QStringList{u"Confirm email"_qs});
        QTest::mouseClick(button(banner, u"trial_verify_email"_qs), Qt::LeftButton);
        QTRY_COMPARE(r.count(u"POST"_qs, u"/v1/auth/resend-verification"_qs), 1);
        QTRY_VERIFY(!banner.busy());
        if (fails) {
            QTRY_COMPARE(r.shownMessages(),
                         QStringList{u"Couldn't send the confirmation email. Try again."_qs});
            QCOMPARE(shownButtons(banner.strip()), QStringList{u"Confirm email"_qs});
            return;
        }
        QCOMPARE(banner.strip()->bodyLabel()->text(), u"Email sent — open the link in it"_qs);
        // After a successful send the button stays in the strip but cannot be pressed again, which
        // shownButtons() marks in the text. After a refusal it stays enabled, so the user can
        // retry.
        QCOMPARE(shownButtons(banner.strip()), QStringList{u"Confirm email (disabled)"_qs});
        QVERIFY(r.shownMessages().isEmpty());
    }

    void closingDiscardsItsState()
    {
        BannerRig r;
        r.rig.sim.state().settings().telegramAvailable = false;
        AccountProvider &account = r.signIn(u"free"_qs, std::chrono::hours(72));
        BannerDismissals dismissals;
        TrialBanner banner(account, r.links, &dismissals, BannerTimings{recheck});
        r.show(&banner);
        QTRY_VERIFY(banner.telegram().has_value());
        QTest::mouseClick(button(banner, u"trial_verify_email"_qs), Qt::LeftButton);
        QTRY_VERIFY(banner.emailSent());
        dismissals.dismiss(TrialBanner::dismissalId);
        QVERIFY(!banner.emailSent());
        QVERIFY(!banner.telegram());
        // Shown anew: fresh state, and the Telegram state is read again.
        dismissals.restoreAll();
        QTRY_COMPARE(r.count(u"GET"_qs, u"/v1/me/telegram"_qs), 2);
        QTRY_VERIFY(banner.telegram().has_value());
        QCOMPARE(shownButtons(banner.strip()), QStringList{u"Confirm email"_qs});
    }

    void restylesAndRetranslatesInPlace()
    {
        BannerRig r;
        r.rig.sim.state().settings().telegramAvailable = false;
        AccountProvider &account = r.signIn(u"free"_qs, std::chrono::hours(72));
        TrialBanner banner(account, r.links, nullptr, BannerTimings{recheck});
        r.show(&banner);
        QTRY_VERIFY(banner.telegram().has_value());
        QTest::mouseClick(button(banner, u"trial_verify_email"_qs), Qt::LeftButton);
        QTRY_VERIFY(banner.emailSent());
        BannerStrip *strip = banner.strip();
        // What the application frame does on a change of theme and language.
        const ScreenshotVariant darkPersian{ThemeBrightness::dark, u"fa"_qs, false};
        darkPersian.apply();
        // Applying a variant is not enough for a widget that already exists: the banner is told
        // through these two events. sendEvent delivers at once and does not take ownership, so the
        // events can live on the stack.
        QEvent languageChange(QEvent::LanguageChange);
        QCoreApplication::sendEvent(qApp, &languageChange);
        QEvent styleChange(QEvent::StyleChange);
        QCoreApplication::sendEvent(&banner, &styleChange);
        const auto fa = AppLocalizations::current();
        // The same strip object and the kept emailSent() show that the banner updates in place;
        // rebuilding it would give another strip and could lose the state.
        QCOMPARE(banner.strip(), strip);
        QVERIFY(banner.emailSent());
        QTRY_COMPARE(strip->bodyLabel()->text(), fa->trialVerifyEmailSent());
        QCOMPARE(button(banner, u"trial_verify_email"_qs)->accessibleName(),
                 fa->trialVerifyEmailCta());
        QCOMPARE(strip->look(), BannerPalette::amber(u"hourglass"_qs, Theme::current()));
        // init() applies the default variant as well but sends no event, so the return to the
        // default language is announced here.
        ScreenshotVariant{}.apply();
        QCoreApplication::sendEvent(qApp, &languageChange);
    }

    void promoDialog()
    {
        BannerRig r;
        // No remaining time is passed, which gives a lapsed trial: the strip then offers a promo
        // code and payment instead of the linking steps.
        AccountProvider &account = r.signIn(u"free"_qs);
        SimPromo spring;
        spring.code = u"SPRING30"_qs;
        spring.plan = u"pro"_qs;
        spring.benefitDays = 30;
        r.rig.sim.state().promos().insert(spring.code, spring);
        TrialBanner banner(account, r.links, nullptr, BannerTimings{recheck});
        r.show(&banner);
        QCOMPARE(banner.kind(), TrialStripRule::Kind::lapsed);
        // The extra parentheses are needed: the comma inside the braces would otherwise split the
        // macro's arguments.
        QCOMPARE(shownButtons(banner.strip()), (QStringList{u"Promo code"_qs, u"Pay"_qs}));
        QTest::mouseClick(button(banner, u"trial_promo"_qs), Qt::LeftButton);
        QTRY_VERIFY(openDialog());
        KitDialog *dialog = openDialog();
        auto *promo = dialog->findChild<PromoDialog *>();
        QVERIFY(promo);
        QTRY_VERIFY(promo->codeField()->hasFocus());
        // A refusal stays in the dialog, in words, with the code as typed.
        QTest::keyClicks(promo->codeField(), u" nosuch "_qs);
        QTest::keyClick(promo->codeField(), Qt::Key_Return);
        QTRY_VERIFY(promo->errorLabel()->isVisible());
        QCOMPARE(promo->errorLabel()->text(), u"Code not found."_qs);
        QCOMPARE(promo->codeField()->text(), u" nosuch "_qs);
        QVERIFY(promo->applyButton()->isEnabled());
        QVERIFY(dialog->isVisible());
        // A redeemed code closes it and says what it brought.
        promo->codeField()->setText(u"SPRING30"_qs);
        QTest::mouseClick(promo->applyButton(), Qt::LeftButton);
        QTRY_VERIFY(!openDialog());
        QTRY_COMPARE(r.shownMessages(), QStringList{u"Promo applied — 30 day(s) added."_qs});
        QTRY_VERIFY(r.count(u"GET"_qs, u"/v1/me"_qs) >= 1);
    }

    void billing_data()
    {
        QTest::addColumn<bool>("handoffFails");
        QTest::newRow("signed in") << false;
        QTest::newRow("hand-off refused: the site root") << true;
    }
    void billing()
    {
        QFETCH(bool, handoffFails);
        BannerRig r;
        // With the third argument true and Telegram unavailable, neither earlier step is left and
        // Pay stands alone; emailStep() signs in without that argument and gets the e-mail step.
        AccountProvider &account = r.signIn(u"free"_qs, std::chrono::hours(72), true);
        r.rig.sim.state().settings().telegramAvailable = false;
        if (handoffFails)
            r.refuse("POST", u"/v1/auth/web-handoff"_qs);
        TrialBanner banner(account, r.links, nullptr, BannerTimings{recheck});
        r.show(&banner);
        QTRY_COMPARE(shownButtons(banner.strip()), QStringList{u"Pay"_qs});
        QTest::mouseClick(button(banner, u"trial_pay"_qs), Qt::LeftButton);
        if (!handoffFails) {
            QTRY_COMPARE(r.links.opened.size(), 1);
            QVERIFY(r.links.opened[0].toString().startsWith(BannerRig::linkBase() +
                                                            u"/web/handoff?nonce="_qs));
            // The opened link is checked only up to its nonce; the page the user should land on is
            // looked for in the body of the hand-off request.
            const auto handoffs = r.rig.sim.journalFor(u"/v1/auth/web-handoff"_qs);
            QCOMPARE(handoffs.size(), 1);
            QVERIFY(handoffs[0].body.contains("/app/subscription"));
            return;
        }
        // The built-in address of the simulator is plain http: not opened, but handed over.
        QString root = r.rig.sim.primaryBaseUrl();
        // Dropping the last four characters of the simulator's base address leaves the site root,
        // which the banner falls back to when the hand-off is refused.
        root.chop(4);
        QTRY_COMPARE(r.shownMessages(),
                     QStringList{u"Could not open browser. Link copied: "_qs + root});
        QCOMPARE(QGuiApplication::clipboard()->text(), root);
        QVERIFY(r.links.opened.isEmpty());
    }
};

QTEST_MAIN(TestTrialBanner)
#include "tst_trial_banner.moc"
