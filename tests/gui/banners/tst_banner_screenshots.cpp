/*
 * Takes pictures of the banner column in its different forms, with a simulated server behind it,
 * and fails if any text is clipped. A test changes the simulated account, settings or
 * announcements, calls reload() so that the client's holders read them, and then capture() builds
 * a fresh window for each look and saves it. The order matters, since a change on the server side
 * is not seen by the banners until it is reloaded. One Looks object serves a whole test, so state
 * carries over from one form to the next.
 */
#include "appearance/banner_dismissals.h"
#include "banners/banner_overlay.h"
#include "banners/connect_banner_column.h"
#include "banners/promo_dialog.h"
#include "banners/subscription_banner.h"
#include "banners/trial_banner.h"
#include "banners/update_banner.h"
#include "l10n/app_localizations.h"
#include "updates/update_provider.h"
#include "widgets/kit_dialog.h"
#include "widgets/label.h"
#include "widgets/text_button.h"
#include "widgets/text_field.h"

#include "banner_rig.h"
#include "support/screenshot.h"

#include <QApplication>
#include <QTest>

using namespace std::chrono_literals;

namespace {
// The id and link are built from the style, so each style makes a distinct announcement.
SimAnnouncement announcement(const QString &style, const QString &title, const QString &body)
{
    SimAnnouncement a;
    a.id = QStringLiteral("ann_") + style;
    a.style = style;
    a.title = title;
    a.body = body;
    a.ctaUrl = QStringLiteral("https://news.tavrin.test/") + style;
    a.ctaLabel = QStringLiteral("Learn more");
    return a;
}

// The start is derived from the end, one month before it, so a caller moves the whole period with
// one date.
SimSubscription subscription(const QDateTime &end, const QString &status)
{
    SimSubscription s;
    s.id = QStringLiteral("sub_1");
    s.planCode = QStringLiteral("pro");
    s.status = status;
    s.provider = QStringLiteral("card");
    s.startAt = end.addMonths(-1);
    s.endAt = end;
    return s;
}

// The banner column over an empty page, in a window of its own per look.
struct Looks
{
    Looks()
    {
        // A trial with 5 hours 30 minutes left gives the hours title, which the first form relies
        // on without any set-up of its own. The extra half hour keeps the count away from a
        // whole-hour edge.
        account = &r.signIn(u"free"_qs, std::chrono::hours(5) + 30min);
        UpdateProviderSeams seams;
        // The simulated clock and a fixed platform and version keep the update banner independent
        // of the machine that runs the test.
        seams.clock = &r.rig.clock;
        seams.platform = u"linux"_qs;
        seams.version = u"0.3.0"_qs;
        updates = std::make_unique<UpdateProvider>(r.rig.prefs, seams);
        // Starts from no announcements, so only those a form adds can appear in its pictures.
        r.rig.sim.state().announcements().clear();
    }

    // Edits made through this reference change the server's record only. The account must exist,
    // so the constructor signs in first.
    SimAccount &simAccount() { return *r.rig.sim.state().account(r.rig.accountId); }

    // The account holder reads what the simulator now serves.
    void reload()
    {
        // Each call is awaited, so all three answers are in when this returns. The update provider
        // is not included; the form that needs it runs its own check.
        awaitTask(account->refreshMe());
        awaitTask(account->refreshSubscription());
        awaitTask(r.rig.scope().announcements().refresh());
    }

    // Builds the window for `variant` and captures it as `name`.
    void capture(const QString &name, const ScreenshotVariant &variant,
                 const std::function<void(QWidget &)> &settled = {})
    {
        // Applied before any widget is built, so the window is created in the right language and
        // theme.
        variant.apply();
        QWidget window;
        new SnackBarHost(&window);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *body = new QWidget;
        body->setObjectName(u"connect_body"_qs);
        // These are references and pointers into this object and its rig, so both must outlive the
        // window, which is local to this call.
        ConnectBannerHolders holders{
            r.rig.scope().tunnel(), *account, &dismissals,  &r.rig.scope().announcements(),
            updates.get(),          &r.links, &r.rig.clock, BannerTimings{}};
        layout->addWidget(new BannerOverlay(body, connectBannerColumn(holders)));
        window.resize(variant.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        r.rig.drain(); // the trial banner's Telegram state
        // Runs while the window is open and before the picture is taken, so a caller can wait for
        // a strip or work the page first.
        if (settled)
            settled(window);
        const QString file = Screenshots::capture(window, name, variant);
        QVERIFY2(!file.isEmpty(), qPrintable(name));
        // Checked after saving, so a look with clipped text still leaves a picture to look at.
        const QStringList clipped = Screenshots::clippedTexts(&window);
        QVERIFY2(clipped.isEmpty(), qPrintable(variant.suffix() + u' ' + clipped.join(u',')));
    }

    // Members are destroyed in reverse order, so the rig goes last: the update provider uses its
    // preferences and clock, and the account pointer leads into it.
    BannerRig r;
    AccountProvider *account = nullptr;
    std::unique_ptr<UpdateProvider> updates;
    BannerDismissals dismissals;
};

// A missing label and a hidden one both give an empty string, so callers can poll a single
// condition until the strip shows.
QString titleOf(QWidget &window, const QString &strip)
{
    auto *label = window.findChild<Label *>(strip + u"_title"_qs);
    return label && label->isVisible() ? label->text() : QString();
}
} // namespace

class TestBannerScreenshots final : public QObject
{
    Q_OBJECT

private slots:
    void init() { ScreenshotVariant{}.apply(); }
    void cleanupTestCase() { ScreenshotVariant{}.apply(); }

    void eachForm()
    {
        Looks looks;
        // The simulator's time, not the machine's, so every end date below is relative to what the
        // server believes.
        const QDateTime now = looks.r.rig.sim.state().now();
        struct Form
        {
            QString name;
            std::function<void()> setUp;
            QString strip; // whose title must show
        };
        // The order of this list is part of the test, as each set-up starts from what the previous
        // one left. Turning Telegram off gives the e-mail step, verifying the address then leaves
        // Pay, and clearing the trial's end gives the lapsed strip.
        const QList<Form> forms{
            {u"banner_trial_hours_telegram"_qs, [] {}, u"trial_banner_strip"_qs},
            {u"banner_trial_days_email"_qs,
             [&] {
                 // The extra hour keeps the count at 3 whole days, since a part of a day is cut
                 // off.
                 looks.simAccount().trialEndsAt = now.addDays(3).addSecs(3600);
                 looks.r.rig.sim.state().settings().telegramAvailable = false;
             },
             u"trial_banner_strip"_qs},
            {u"banner_trial_pay"_qs, [&] { looks.simAccount().emailVerified = true; },
             u"trial_banner_strip"_qs},
            {u"banner_trial_lapsed"_qs, [&] { looks.simAccount().trialEndsAt = QDateTime(); },
             u"trial_banner_strip"_qs},
            {u"banner_subscription_expiring"_qs,
             [&] {
                 looks.simAccount().plan = u"pro"_qs;
                 looks.simAccount().subscriptions = {
                     subscription(now.addDays(5).addSecs(3600), u"active"_qs)};
             },
             u"subscription_banner_strip"_qs},
            {u"banner_subscription_expired"_qs,
             [&] {
                 looks.simAccount().subscriptions = {subscription(now.addDays(-2), u"expired"_qs)};
             },
             u"subscription_banner_strip"_qs},
            {u"banner_announcement_info"_qs,
             [&] {
                 // The plan stays "pro" from the forms above, so with the subscriptions gone
                 // neither the trial nor the subscription strip competes with the announcement.
                 looks.simAccount().subscriptions.clear();
                 looks.r.rig.sim.state().announcements() = {announcement(
                     u"info"_qs, u"New servers in Helsinki"_qs,
                     u"Three new locations are online; pick one on the Routes tab."_qs)};
             },
             u"announcement"_qs},
            {u"banner_announcement_success"_qs,
             [&] {
                 looks.r.rig.sim.state().announcements() = {
                     announcement(u"success"_qs, u"Thank you!"_qs,
                                  u"Your referral brought a friend: 7 days were added."_qs)};
             },
             u"announcement"_qs},
            {u"banner_announcement_warning"_qs,
             [&] {
                 looks.r.rig.sim.state().announcements() = {
                     announcement(u"warning"_qs, u"Maintenance tonight"_qs,
                                  u"Some servers restart between 02:00 and 03:00 UTC."_qs)};
             },
             u"announcement"_qs},
            {u"banner_update"_qs,
             [&] {
                 looks.r.rig.sim.state().announcements().clear();
                 looks.updates->attachAccount(*looks.account);
                 // Attaching the account starts a check of its own, which must end before the
                 // explicit one below is asked for.
                 if (!QTest::qWaitFor([&] { return !looks.updates->checking(); }, 5000))
                     qWarning("the automatic update check did not end");
                 awaitTask(looks.updates->checkNow());
             },
             u"update_banner_strip"_qs},
            {u"banners_stacked"_qs,
             [&] {
                 // Undoes what earlier forms left behind, the pro plan, the verified address and
                 // Telegram being off, so that trial, subscription and announcement all have
                 // something to show together.
                 looks.simAccount().plan = u"free"_qs;
                 looks.simAccount().trialEndsAt = now.addDays(2).addSecs(3600);
                 looks.simAccount().emailVerified = false;
                 looks.r.rig.sim.state().settings().telegramAvailable = true;
                 looks.simAccount().subscriptions = {
                     subscription(now.addDays(3).addSecs(3600), u"cancelled"_qs)};
                 looks.r.rig.sim.state().announcements() = {announcement(
                     u"info"_qs, u"New servers in Helsinki"_qs, u"Pick one on the Routes tab."_qs)};
                 awaitTask(looks.r.rig.scope().tunnel().setKillSwitch(true));
             },
             u"trial_banner_strip"_qs},
        };
        for (const Form &form : forms) {
            form.setUp();
            looks.reload();
            for (const ScreenshotVariant &variant : Screenshots::variants(true)) {
                looks.capture(form.name, variant, [&](QWidget &window) {
                    // The announcement forms meet this condition at once; the wait is for the
                    // trial, subscription and update strips.
                    QTRY_VERIFY2(!titleOf(window, form.strip).isEmpty() ||
                                     form.strip == u"announcement",
                                 qPrintable(form.name));
                });
                // A failed check inside capture() or its callback only leaves that function, so
                // the loop has to stop itself.
                if (QTest::currentTestFailed())
                    return;
            }
        }
    }

    void promoDialogWithAnError()
    {
        Looks looks;
        // Ending the trial on a free plan brings up the lapsed strip, the one that carries the
        // promo button.
        looks.simAccount().trialEndsAt = QDateTime();
        looks.reload();
        for (const ScreenshotVariant &variant : Screenshots::variants(false)) {
            looks.capture(u"banner_trial_lapsed_promo"_qs, variant, [&](QWidget &window) {
                auto *promo = window.findChild<StripButton *>(u"trial_promo"_qs);
                QVERIFY(promo);
                QTest::mouseClick(promo, Qt::LeftButton);
                KitDialog *dialog = nullptr;
                // The dialog is a window of its own, so it is looked for among the top-level
                // widgets. The search is repeated until one is visible, and the assignment keeps
                // the one found.
                QTRY_VERIFY(dialog = [] {
                    for (QWidget *w : QApplication::topLevelWidgets())
                        if (auto *d = qobject_cast<KitDialog *>(w); d && d->isVisible())
                            return d;
                    // The cast gives both return statements the same type, which the lambda's
                    // deduced return type needs.
                    return static_cast<KitDialog *>(nullptr);
                }());
                auto *content = dialog->findChild<PromoDialog *>();
                content->codeField()->setText(u"WINTER"_qs);
                QTest::mouseClick(content->applyButton(), Qt::LeftButton);
                QTRY_VERIFY(content->errorLabel()->isVisible());
                QCOMPARE(content->errorLabel()->text().isEmpty(), false);
                Screenshots::settle(50);
                QVERIFY(!Screenshots::grab(*dialog, u"promo_dialog_error"_qs, variant).isEmpty());
                // Ends the dialog before returning, because capture() goes on to take the window's
                // picture and then destroys the window.
                dialog->finish(false);
            });
        }
    }
};

QTEST_MAIN(TestBannerScreenshots)
#include "tst_banner_screenshots.moc"
