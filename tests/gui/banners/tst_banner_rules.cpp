/*
 * Table-driven checks of the rules that decide which banner appears, what it says and where its
 * links lead. Each rule is called directly with plain values and its result compared, so no window
 * is shown. Qt Test runs a slot ending in _data first and then the slot of the same name once for
 * each row, with QFETCH and QTEST reading the row's columns by name. Time is passed to the
 * subscription rule as an argument, and the trial and promo texts come from one English table, so
 * results depend on neither the clock nor the interface language.
 */
#include "account/billing_handoff.h"
#include "banners/announcement_banner.h"
#include "banners/banner_palette.h"
#include "banners/banner_surface.h"
#include "banners/promo_dialog.h"
#include "banners/subscription_banner.h"
#include "banners/trial_strip_rule.h"
#include "banners/update_banner.h"
#include "l10n/app_localizations.h"
#include "l10n/lookup_app_localizations.h"
#include "l10n/promo_error_text.h"
#include "theme/contrast.h"
#include "theme/tavrin_theme.h"

#include <QTest>

#include <memory>

using Rule = TrialStripRule;
// Test columns are stored through QMetaType, so these types must be declared to it, at global
// scope, before the addColumn and QFETCH calls that name them.
Q_DECLARE_METATYPE(Rule::Kind)
Q_DECLARE_METATYPE(std::optional<MeResponse>)
Q_DECLARE_METATYPE(std::optional<TelegramLinkStatus>)
Q_DECLARE_METATYPE(SubscriptionBanner::Status::Kind)

namespace {
// Days and hours are set separately, so a row can show which of the two the title was built from.
MeResponse trialMe(qint64 days, qint64 hours, const QString &email, bool verified)
{
    MeResponse me;
    me.isTrial = true;
    me.plan = QStringLiteral("free");
    me.trialDaysLeft = days;
    me.trialHoursLeft = hours;
    me.email = email;
    me.emailVerified = verified;
    return me;
}

// Fields other than the plan keep their defaults, and the rule takes such an account as one
// without a running trial.
MeResponse plainMe(const QString &plan)
{
    MeResponse me;
    me.plan = plan;
    return me;
}

// "label" or "label (disabled)" for each button, joined by "|".
QString describe(const QList<Rule::Button> &buttons)
{
    // No buttons join to an empty string, which is what the rows without a strip expect. Order
    // counts: "Promo code|Pay" would not match the two the other way round.
    QStringList out;
    for (const Rule::Button &b : buttons)
        out.append(b.enabled ? b.label : b.label + QStringLiteral(" (disabled)"));
    return out.join(u'|');
}
} // namespace

class TestBannerRules final : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppLocalizations> en = lookupAppLocalizations(LocaleId::fromString(u"en"_qs));

private slots:
    // For a running trial the rows follow one order of choice: attach Telegram if it is available
    // and not linked, else confirm the e-mail address if there is one still unverified, else pay.
    // Only one of these buttons is offered at a time. Without a trial, a free or missing plan with
    // no subscription gives the lapsed strip.
    void trialStrip_data()
    {
        QTest::addColumn<std::optional<MeResponse>>("me");
        QTest::addColumn<bool>("session");
        QTest::addColumn<bool>("subscription");
        QTest::addColumn<std::optional<TelegramLinkStatus>>("telegram");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("emailSent");
        QTest::addColumn<Rule::Kind>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("buttons");

        const std::optional<TelegramLinkStatus> unknown;
        // The pair reads linked, then available. An empty optional is a third case, a status that
        // has not been loaded, and is tested apart from the other three.
        const std::optional<TelegramLinkStatus> offered(TelegramLinkStatus{false, true});
        const std::optional<TelegramLinkStatus> linked(TelegramLinkStatus{true, true});
        const std::optional<TelegramLinkStatus> unavailable(TelegramLinkStatus{false, false});
        const QString mail = QStringLiteral("ada@example.test");
        const QString invite = en->trialAttachTelegramBody();
        const QString sent = en->trialVerifyEmailSent();
        using K = Rule::Kind;

        // A session and an offered Telegram link are both present here, so the missing record
        // alone must keep the strip away.
        QTest::newRow("no account record") << std::optional<MeResponse>() << true << false
                                           << offered << false << false << K::none << ""
                                           << ""
                                           << "";
        QTest::newRow("no session") << std::optional(trialMe(3, 72, mail, false)) << false << false
                                    << offered << false << false << K::none << ""
                                    << ""
                                    << "";
        // The address is unverified as well, but Telegram comes first and the e-mail button is not
        // added beside it.
        QTest::newRow("5 hours left: hours title, Telegram only")
            << std::optional(trialMe(0, 5, mail, false)) << true << false << offered << false
            << false << K::trial << "Trial: 5 h left" << invite << "Attach Telegram";
        // 0 and 24 hours are the two edges of the hours title: both fall back to days, while the 5
        // hours above do not.
        QTest::newRow("0 hours left: days title")
            << std::optional(trialMe(0, 0, mail, true)) << true << false << linked << false << false
            << K::trial << "Trial: 0 day(s) left"
            << ""
            << "Pay";
        QTest::newRow("24 hours left: days title")
            << std::optional(trialMe(1, 24, mail, true)) << true << false << linked << false
            << false << K::trial << "Trial: 1 day(s) left"
            << ""
            << "Pay";
        // 28800 hours is 1200 times 24, so both fields agree and only the upper limit on the shown
        // number is at work.
        QTest::newRow("1200 days are shown as 999")
            << std::optional(trialMe(1200, 28800, mail, true)) << true << false << unknown << false
            << false << K::trial << "Trial: 999 day(s) left"
            << ""
            << "Pay";
        // -48 is also below 24, so the choice of the hours title has to look at the lower edge
        // too, or this row would read "-48 h left".
        QTest::newRow("negative days are shown as 0")
            << std::optional(trialMe(-2, -48, mail, true)) << true << false << unknown << false
            << false << K::trial << "Trial: 0 day(s) left"
            << ""
            << "Pay";
        // A busy step keeps its button and label and is only disabled, so the strip does not jump
        // to the next step while the request runs.
        QTest::newRow("Telegram busy is disabled")
            << std::optional(trialMe(3, 72, mail, false)) << true << false << offered << true
            << false << K::trial << "Trial: 3 day(s) left" << invite
            << "Attach Telegram (disabled)";
        QTest::newRow("Telegram linked, unverified address: confirm email")
            << std::optional(trialMe(3, 72, mail, false)) << true << false << linked << false
            << false << K::trial << "Trial: 3 day(s) left" << invite << "Confirm email";
        // An unloaded status does not hold the strip back; it moves on to the e-mail step just as
        // an unavailable one does.
        QTest::newRow("Telegram not loaded counts as not available")
            << std::optional(trialMe(3, 72, mail, false)) << true << false << unknown << false
            << false << K::trial << "Trial: 3 day(s) left" << invite << "Confirm email";
        // Busy is false here: having sent the message is enough to disable the button, and the
        // body changes from the invitation to the notice that it was sent.
        QTest::newRow("e-mail sent: its body, button disabled")
            << std::optional(trialMe(3, 72, mail, false)) << true << false << unavailable << false
            << true << K::trial << "Trial: 3 day(s) left" << sent << "Confirm email (disabled)";
        // One busy flag serves both steps; here it disables the e-mail button, above the Telegram
        // one.
        QTest::newRow("e-mail step busy")
            << std::optional(trialMe(3, 72, mail, false)) << true << false << linked << true
            << false << K::trial << "Trial: 3 day(s) left" << invite << "Confirm email (disabled)";
        // The address counts as unverified, but with none on record there is nothing to confirm,
        // so the rule passes on to Pay and drops the body.
        QTest::newRow("no address and Telegram unavailable: pay, no body")
            << std::optional(trialMe(3, 72, QString(), false)) << true << false << unavailable
            << false << false << K::trial << "Trial: 3 day(s) left"
            << ""
            << "Pay";
        // Telegram is on offer here too, yet no attach button appears, because that step belongs
        // to a running trial.
        QTest::newRow("lapsed: promo code and pay")
            << std::optional(plainMe(QStringLiteral("free"))) << true << false << offered << false
            << false << K::lapsed << "Access inactive"
            << "Subscribe or enter a promo code to use the VPN."
            << "Promo code|Pay";
        QTest::newRow("no plan counts as lapsed")
            << std::optional(plainMe(QString())) << true << false << unknown << false << false
            << K::lapsed << "Access inactive"
            << "Subscribe or enter a promo code to use the VPN."
            << "Promo code|Pay";
        // The same account as in the lapsed row; the subscription flag is what silences the strip.
        QTest::newRow("free with a subscription record: nothing")
            << std::optional(plainMe(QStringLiteral("free"))) << true << true << unknown << false
            << false << K::none << ""
            << ""
            << "";
        QTest::newRow("pro: nothing") << std::optional(plainMe(QStringLiteral("pro"))) << true
                                      << false << unknown << false << false << K::none << ""
                                      << ""
                                      << "";
    }
    void trialStrip()
    {
        QFETCH(std::optional<MeResponse>, me);
        QFETCH(bool, session);
        QFETCH(bool, subscription);
        QFETCH(std::optional<TelegramLinkStatus>, telegram);
        QFETCH(bool, busy);
        QFETCH(bool, emailSent);
        // Filled by position. Session and subscription are neighbouring bools, as are busy and
        // emailSent, so swapping either pair would still compile and would test the wrong case.
        const Rule::Inputs in{me, session, subscription, telegram, busy, emailSent};
        const Rule::Strip strip = Rule::stripFor(in, *en);
        QTEST(strip.kind, "kind");
        QTEST(strip.title, "title");
        QTEST(strip.body, "body");
        QTEST(describe(strip.buttons), "buttons");
    }

    void subscriptionStatus_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<qint64>("endInSeconds"); // from now; a large negative means long ago
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<SubscriptionBanner::Status::Kind>("kind");
        QTest::addColumn<int>("days");
        using K = SubscriptionBanner::Status::Kind;
        constexpr qint64 h = 3600;
        constexpr qint64 d = 24 * h;
        // Less than a day left is still ending soon, with 0 whole days.
        QTest::newRow("active, 10 hours left") << "active" << 10 * h << false << K::endingSoon << 0;
        // Days are cut down, not rounded: 7 days 23 hours gives 7 and still counts as ending soon.
        // The next row reaches 8 whole days, which is past the limit, so there is no banner and
        // the day count stays 0.
        QTest::newRow("active, 7 days 23 hours")
            << "active" << 7 * d + 23 * h << false << K::endingSoon << 7;
        QTest::newRow("active, 8 days 1 hour") << "active" << 8 * d + h << false << K::none << 0;
        QTest::newRow("active, ended yesterday") << "active" << -d << false << K::expired << 0;
        // The status word wins over the date: an end 30 days ahead does not revive an expired
        // subscription.
        QTest::newRow("expired, a month ahead") << "expired" << 30 * d << false << K::expired << 0;
        // Cancelling does not end access at once. 3 days 1 hour remain, so the banner counts 3
        // days as it would for an active subscription.
        QTest::newRow("cancelled, 3 days left")
            << "cancelled" << 3 * d + h << true << K::endingSoon << 3;
        // Dividing -1 second into whole days gives 0, the same as for the 10 hours row, so the
        // sign of the remaining time must be looked at first. The cast is needed because the
        // column holds qint64 and a plain int would not match its type.
        QTest::newRow("active, one second ago")
            << "active" << qint64(-1) << false << K::expired << 0;
    }
    void subscriptionStatus()
    {
        QFETCH(QString, status);
        QFETCH(qint64, endInSeconds);
        QFETCH(bool, cancelled);
        // A fixed moment in UTC, used both to build the end date and as the rule's present time,
        // so the gap between them is exactly the row's seconds.
        const QDateTime now(QDate(2026, 3, 1), QTime(9, 30), Qt::UTC);
        SubscriptionInfo sub;
        sub.status = status;
        sub.endAt = now.addSecs(endInSeconds);
        if (cancelled)
            sub.cancelledAt = now.addDays(-1);
        const SubscriptionBanner::Status result = SubscriptionBanner::statusFor(sub, now);
        QTEST(result.kind, "kind");
        QTEST(result.daysLeft, "days");
    }

    void noSubscriptionRecordShowsNothing()
    {
        QCOMPARE(SubscriptionBanner::statusFor(std::nullopt, QDateTime::currentDateTimeUtc()).kind,
                 SubscriptionBanner::Status::Kind::none);
    }

    // Success and warning have fixed colours at 14 %, while info takes the theme's primary colour
    // at 10 % and so follows the accent.
    void announcementPalette_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QColor>("tint");
        QTest::newRow("success") << "success"
                                 << "celebration" << withOpacity(argb(0xFF2E7D32), 0.14);
        QTest::newRow("warning") << "warning"
                                 << "warning" << withOpacity(argb(0xFFB8860B), 0.14);
        // Must come from the same theme and accent as in the test below, or the expected tint
        // would differ from the one computed there.
        const QColor primary = tavrinLightTheme(Theme::defaultAccent()).colors.primary;
        QTest::newRow("info") << "info"
                              << "campaign" << withOpacity(primary, 0.10);
        // A style word the client does not know still gets a usable look instead of an empty
        // palette.
        QTest::newRow("unknown word looks like info") << "urgent"
                                                      << "campaign" << withOpacity(primary, 0.10);
        QTest::newRow("empty looks like info") << ""
                                               << "campaign" << withOpacity(primary, 0.10);
    }
    void announcementPalette()
    {
        QFETCH(QString, style);
        const Theme light = tavrinLightTheme(Theme::defaultAccent());
        const BannerPalette palette = BannerPalette::forAnnouncement(style, light);
        QTEST(palette.icon, "icon");
        QTEST(palette.tint, "tint");
        // The tint is translucent, but the text colour over it must be fully opaque.
        QCOMPARE(palette.foreground(light).alpha(), 255);
    }

    // An announcement in the brand's colour reads on its banner whatever the brand's accent,
    // light or dark (the usual 4.5:1 for body text).
    void brandColouredAnnouncementsRead_data()
    {
        QTest::addColumn<QColor>("accent");
        QTest::newRow("built-in") << Theme::defaultAccent();
        // Yellow and cyan are hard to read on a light surface, the deep blue on a dark one. QColor
        // ignores the alpha bits of a plain number, so six digits give an opaque colour here.
        QTest::newRow("yellow") << QColor(0xFFEB3B);
        QTest::newRow("cyan") << QColor(0x00E5FF);
        QTest::newRow("deep blue") << QColor(0x1A237E);
    }
    void brandColouredAnnouncementsRead()
    {
        QFETCH(QColor, accent);
        for (const Theme &theme : {tavrinLightTheme(accent), tavrinDarkTheme(accent)}) {
            const BannerPalette shown =
                BannerPalette::forAnnouncement(QStringLiteral("info"), theme);
            // The tint is translucent, so contrast is measured against the surface it makes over
            // the theme, which is what the reader sees, not against the raw tint.
            const double ratio =
                Contrast::ratio(shown.foreground(theme), bannerSurface(theme, shown.tint));
            // One row covers both themes, so the failure message has to say which of them fell
            // short and by how much.
            const QByteArray seen =
                QByteArray::number(ratio) + (theme.isDark() ? " on dark" : " on light");
            QVERIFY2(ratio >= 4.5, seen.constData());
        }
    }

    void announcementShown_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("shown");
        QTest::newRow("title and body") << "New"
                                        << "Body" << true;
        QTest::newRow("body only") << ""
                                   << "Body" << true;
        // Spaces, line breaks and tabs count as empty. Either text alone is enough to show the
        // banner, so both must be blank to hide it.
        QTest::newRow("blank title and body") << "  "
                                              << "\n\t" << false;
    }
    void announcementShown()
    {
        QFETCH(QString, title);
        QFETCH(QString, body);
        Announcement a;
        // Set for every row, so that only the title and the body decide.
        a.id = QStringLiteral("a1");
        a.title = title;
        a.body = body;
        QTEST(AnnouncementBanner::shownFrom(a).has_value(), "shown");
        QVERIFY(!AnnouncementBanner::shownFrom(std::nullopt));
    }

    void downloadAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("expected");
        // A served address is returned as it stands; the language plays no part.
        QTest::newRow("served address") << "https://dl.example/tavrin-1.2.exe"
                                        << "ru"
                                        << "https://dl.example/tavrin-1.2.exe";
        // Without one the address is built as site, language, then "download".
        QTest::newRow("none: the site's page in the language")
            << ""
            << "ru"
            << "https://tavrin.example/ru/download";
    }
    void downloadAddress()
    {
        QFETCH(QString, address);
        QFETCH(QString, language);
        QTEST(UpdateBanner::downloadAddress(address, u"https://tavrin.example"_qs, language),
              "expected");
    }

    void promoErrors_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("not found") << "promo_not_found"
                                   << "Code not found.";
        QTest::newRow("unavailable") << "promo_unavailable"
                                     << "This code is no longer available.";
        QTest::newRow("already used") << "promo_already_used"
                                      << "You've already redeemed this code.";
        QTest::newRow("invalid") << "promo_invalid"
                                 << "This code can't be applied directly — use it at checkout.";
        // Codes that are not recognised, here a raw server reply, give one general message, so
        // their text does not reach the user.
        QTest::newRow("a raw refusal is never shown") << "HTTP 500: {\"trace\":\"x\"}"
                                                      << "Couldn't apply code, try again.";
    }
    void promoErrors()
    {
        QFETCH(QString, code);
        QTEST(promoErrorText(code, *en), "message");
    }

    // The site root is the API address without one trailing "/api", with or without a slash after
    // it.
    void siteRoot_data()
    {
        QTest::addColumn<QString>("builtIn");
        QTest::addColumn<QString>("root");
        QTest::newRow("api suffix") << "https://cp.example/api"
                                    << "https://cp.example";
        QTest::newRow("api suffix with slash") << "https://cp.example/api/"
                                               << "https://cp.example";
        QTest::newRow("no suffix") << "https://cp.example"
                                   << "https://cp.example";
        // Only one suffix is cut, so the first "/api" stays as part of the root.
        QTest::newRow("only the last api") << "https://cp.example/api/api"
                                           << "https://cp.example/api";
    }
    void siteRoot()
    {
        QFETCH(QString, builtIn);
        QTEST(BillingHandoff::siteRoot(builtIn), "root");
    }
};

QTEST_MAIN(TestBannerRules)
#include "tst_banner_rules.moc"
