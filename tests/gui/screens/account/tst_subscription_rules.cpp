/*
 * Checks static and free functions of the account screens directly: plain values go in, and the
 * returned days, labels, looks, texts and links are compared, with no page opened and no server
 * involved. Apart from dates(), each test is a pair: the _data slot fills a table, and Qt runs the
 * slot of the same name once per row, where QFETCH reads inputs and QTEST compares a result with
 * the named column. Column names and types must therefore agree between the two halves.
 * Subscription dates hang on one fixed moment and expected error texts on one English table, not
 * on the clock or the current language.
 */
#include "l10n/app_localizations.h"
#include "l10n/locale_id.h"
#include "l10n/lookup_app_localizations.h"
#include "l10n/promo_error_text.h"
#include "l10n/short_date.h"
#include "screens/account/invite_code_card.h"
#include "screens/account/payment_row.h"
#include "screens/account/referral_screen.h"
#include "screens/account/status_card.h"
#include "theme/theme.h"

#include <QApplication>
#include <QTest>

using namespace std::chrono_literals;

// Makes the nested enums known to Qt's meta-type system, through which table columns carry their
// cells. The macro has to stand at global scope, outside the namespace below.
Q_DECLARE_METATYPE(StatusCard::Accent)
Q_DECLARE_METATYPE(StatusCard::Plain)

namespace {
// The "now" handed to standingOf and the base of the dates subscription() builds, so day counts
// come out the same whenever the test runs.
const QDateTime kNow(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);

// Builds a pro subscription ending endIn after kNow; a negative endIn puts the end in the past.
// With cancelled set, the cancellation date lies two days before kNow, while status stays as
// passed, so a row can combine "active" with a cancellation.
SubscriptionInfo subscription(const QString &status, std::chrono::seconds endIn,
                              bool cancelled = false)
{
    SubscriptionInfo sub;
    sub.planCode = QStringLiteral("pro");
    sub.status = status;
    sub.endAt = kNow.addSecs(endIn.count());
    if (cancelled)
        sub.cancelledAt = kNow.addDays(-2);
    return sub;
}

// Looked up on the first call and shared afterwards. It asks for "en" by name, so the expected
// texts do not follow the application's current language.
std::shared_ptr<AppLocalizations> english()
{
    static const std::shared_ptr<AppLocalizations> en =
        lookupAppLocalizations(LocaleId::fromString(QStringLiteral("en")));
    return en;
}
} // namespace

// The subscription page's rules without a page: what a subscription's dates and status mean,
// the chip's label, the look without one, amounts, and the refusal tables of both codes.
class TestSubscriptionRules final : public QObject
{
    Q_OBJECT

private slots:
    // The rows pin both sides of the warning limit and show which input decides each result: whole
    // days left drive the warning, while status or a cancellation date drives ended, even with the
    // end still ahead.
    void standing_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<qint64>("endInSeconds");
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<qint64>("daysLeft");
        QTest::addColumn<bool>("ended");
        QTest::addColumn<bool>("warning");
        QTest::addColumn<StatusCard::Accent>("accent");
        // Typed as qint64 so that products such as 8 * d + h match the column's type; Qt Test
        // rejects a cell whose type differs from its column. The qint64(7) casts further on are
        // there for the same reason.
        const qint64 h = 3600;
        const qint64 d = 24 * h;
        using A = StatusCard::Accent;
        // 7 * 24 + 23 = 191 hours, and 191 / 24 leaves 7 whole days, which still warns. The next
        // row has 193 hours, so 8 whole days and no warning.
        QTest::newRow("7 days 23 h: warns")
            << u"active"_qs << 7 * d + 23 * h << false << qint64(7) << false << true << A::warning;
        QTest::newRow("8 days 1 h: no warning")
            << u"active"_qs << 8 * d + h << false << qint64(8) << false << false << A::primary;
        QTest::newRow("10 h: 0 days")
            << u"active"_qs << 10 * h << false << qint64(0) << false << true << A::warning;
        // 26 hours past the end is -1.08 days. Truncation gives -1, where rounding down would give
        // -2. With the status still active this counts as a warning, not as ended.
        QTest::newRow("ended yesterday, still active: truncated towards zero")
            << u"active"_qs << -(d + 2 * h) << false << qint64(-1) << false << true << A::warning;
        QTest::newRow("expired: the error colour")
            << u"expired"_qs << -30 * d << false << qint64(-30) << true << false << A::error;
        QTest::newRow("expired, end ahead")
            << u"expired"_qs << 30 * d << false << qint64(30) << true << false << A::error;
        QTest::newRow("cancelled date, 3 days left")
            << u"active"_qs << 3 * d << true << qint64(3) << true << false << A::error;
        // The colour does not simply follow ended: a cancellation date gives the error accent, but
        // the status "cancelled" alone keeps the primary one.
        QTest::newRow("status cancelled without a date")
            << u"cancelled"_qs << 3 * d << false << qint64(3) << true << false << A::primary;
        QTest::newRow("paused, far ahead")
            << u"paused"_qs << 40 * d << false << qint64(40) << false << false << A::primary;
    }
    void standing()
    {
        QFETCH(QString, status);
        QFETCH(qint64, endInSeconds);
        QFETCH(bool, cancelled);
        const StatusCard::Standing s = StatusCard::standingOf(
            subscription(status, std::chrono::seconds(endInSeconds), cancelled), kNow);
        QTEST(s.daysLeft, "daysLeft");
        QTEST(s.ended, "ended");
        QTEST(s.warning, "warning");
        QTEST(s.accent, "accent");
        // Has no column of its own: expired must mirror the status exactly, whatever the dates
        // say. The row "expired, end ahead" depends on that.
        QCOMPARE(s.expired, status == u"expired");
    }

    void statusLabel_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<QString>("label");
        QTest::newRow("a cancellation date wins") << u"active"_qs << true << u"CANCELLED"_qs;
        QTest::newRow("active") << u"active"_qs << false << u"ACTIVE"_qs;
        QTest::newRow("trialing") << u"trialing"_qs << false << u"TRIAL"_qs;
        QTest::newRow("past due") << u"past_due"_qs << false << u"PAST DUE"_qs;
        QTest::newRow("cancelled") << u"cancelled"_qs << false << u"CANCELLED"_qs;
        QTest::newRow("expired") << u"expired"_qs << false << u"EXPIRED"_qs;
        // A status without a translation is shown unchanged, not upper-cased and not blank.
        QTest::newRow("unknown: as received") << u"paused"_qs << false << u"paused"_qs;
    }
    void statusLabel()
    {
        QFETCH(QString, status);
        QFETCH(bool, cancelled);
        // The 24 hours are only there to fill the end date; no row varies it, since the label is
        // tested against status and cancellation alone.
        QTEST(StatusCard::_statusLabel(subscription(status, 24h, cancelled), *english()), "label");
    }

    // Covers the card's look when there is no subscription to show. The trial flag is tried with
    // the free plan, and an empty plan name counts as lapsed just as "free" does.
    void plain_data()
    {
        QTest::addColumn<bool>("hasRecord");
        QTest::addColumn<QString>("plan");
        QTest::addColumn<bool>("trial");
        QTest::addColumn<StatusCard::Plain>("plain");
        using P = StatusCard::Plain;
        QTest::newRow("no record") << false << u"free"_qs << false << P::free;
        QTest::newRow("on trial") << true << u"free"_qs << true << P::trial;
        QTest::newRow("free, no trial: lapsed") << true << u"free"_qs << false << P::lapsed;
        QTest::newRow("no plan: lapsed") << true << QString() << false << P::lapsed;
        // A paid plan with no subscription record reads as free, not lapsed, so a user who has pro
        // is not told that access has ended.
        QTest::newRow("pro without a subscription record") << true << u"pro"_qs << false << P::free;
    }
    void plain()
    {
        QFETCH(bool, hasRecord);
        QFETCH(QString, plan);
        QFETCH(bool, trial);
        // Stays empty when hasRecord is false; the row's plan and trial cells are then unused.
        std::optional<MeResponse> me;
        if (hasRecord) {
            me.emplace();
            me->plan = plan;
            me->isTrial = trial;
        }
        QTEST(StatusCard::plainOf(me), "plain");
    }

    // The shown number is held within 0 and 999, so a long-past end never prints a minus sign and
    // a distant one stays at three digits.
    void shownDays_data()
    {
        QTest::addColumn<qint64>("days");
        QTest::addColumn<int>("shown");
        QTest::newRow("3") << qint64(3) << 3;
        QTest::newRow("1500 is capped") << qint64(1500) << 999;
        QTest::newRow("-2 is 0") << qint64(-2) << 0;
    }
    void shownDays()
    {
        QFETCH(qint64, days);
        QTEST(StatusCard::shownDays(days), "shown");
    }

    // Amounts arrive as integer cents and leave as units, two decimals and an upper-case currency
    // code. The row of 5 cents needs both the leading zero and the padded one: 0.05.
    void amount_data()
    {
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("text");
        QTest::newRow("19.99 USD") << qint64(1999) << u"usd"_qs << u"19.99 USD"_qs;
        QTest::newRow("5 cents") << qint64(5) << u"eur"_qs << u"0.05 EUR"_qs;
        QTest::newRow("whole") << qint64(120000) << u"RUB"_qs << u"1200.00 RUB"_qs;
        // In C++ -250 / 100 is -2 and -250 % 100 is -50, so joining the two parts as they are
        // would give "-2.-50". The sign has to appear once, in front.
        QTest::newRow("refund below zero") << qint64(-250) << u"eur"_qs << u"-2.50 EUR"_qs;
        // Near 9 * 10^17 neighbouring doubles lie 128 apart, so the last cents survive only in
        // integer arithmetic.
        QTest::newRow("beyond a double's cents")
            << qint64(900719925474099123) << u"usd"_qs << u"9007199254740991.23 USD"_qs;
    }
    void amount()
    {
        QFETCH(qint64, cents);
        QFETCH(QString, currency);
        QTEST(PaymentRow::amountText(cents, currency), "text");
    }

    void paymentLook_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QColor>("color");
        const Theme &t = Theme::current();
        QTest::newRow("succeeded") << u"succeeded"_qs << u"check"_qs << t.colors.primary;
        QTest::newRow("refunded") << u"refunded"_qs << u"replay"_qs << Theme::warningStrong();
        QTest::newRow("failed") << u"failed"_qs << u"close"_qs << t.colors.error;
        QTest::newRow("pending") << u"pending"_qs << u"hourglass"_qs << t.muted();
    }
    void paymentLook()
    {
        QFETCH(QString, status);
        const PaymentRow::Look look = PaymentRow::lookOf(status);
        QTEST(look.icon, "icon");
        // ink is called with a theme rather than holding a colour, and it gets the same current
        // theme the table took its expected colours from.
        QTEST(look.ink(Theme::current()), "color");
    }

    // The formatters receive UTC and must convert back before taking the day: at five hours behind
    // UTC, 23:30 on 5 January is 04:30 on 6 January in UTC, yet the 5th is expected. Invalid dates
    // give an empty string.
    void dates()
    {
        // The local day, whatever the time of day in UTC.
        const QDateTime late(QDate(2026, 1, 5), QTime(23, 30), Qt::LocalTime);
        QCOMPARE(PaymentRow::_formatDate(late.toUTC()), u"2026-01-05"_qs);
        QCOMPARE(StatusCard::_formatDate(late.toUTC()), u"2026-01-05"_qs);
        QCOMPARE(StatusCard::_formatDate(QDateTime()), QString());
        QCOMPARE(shortDate(QDate(2026, 12, 16), u"en"_qs), u"Dec 16, 2026"_qs);
        // Persian keeps the Gregorian year, in its own digits.
        const QString persian = shortDate(QDate(2026, 12, 16), u"fa"_qs);
        // The escapes spell 2026 in Persian digits. Only the year is checked, and the whole string
        // is printed on failure because the rest of the format is left open.
        QVERIFY2(persian.contains(u"\u06F2\u06F0\u06F2\u06F6"), qPrintable(persian));
        QVERIFY(shortDate(QDate(2026, 12, 16), u"ru"_qs).contains(u"2026"));
        QCOMPARE(shortDate(QDate(), u"en"_qs), QString());
    }

    // Known codes map to their own message; a raw HTTP text and an empty code both fall back to
    // the generic one, so server wording does not reach the user.
    void promoErrors_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        const auto t = english();
        QTest::newRow("not found") << u"promo_not_found"_qs << t->promoNotFound();
        QTest::newRow("unavailable") << u"promo_unavailable"_qs << t->promoUnavailable();
        QTest::newRow("already used") << u"promo_already_used"_qs << t->promoAlreadyUsed();
        QTest::newRow("invalid") << u"promo_invalid"_qs << t->promoInvalid();
        QTest::newRow("HTTP refusal") << u"HTTP 500: oops"_qs << t->promoErrorGeneric();
        QTest::newRow("no code") << QString() << t->promoErrorGeneric();
    }
    void promoErrors()
    {
        QFETCH(QString, code);
        QTEST(promoErrorText(code, *english()), "text");
    }

    void inviteErrors_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        const auto t = english();
        QTest::newRow("paid") << u"already_paid"_qs << t->referralRedeemTooLate();
        QTest::newRow("attributed") << u"already_attributed"_qs << t->referralRedeemAlreadyHave();
        QTest::newRow("not found") << u"referral_not_found"_qs << t->referralRedeemUnknownCode();
        QTest::newRow("own code") << u"referral_invalid"_qs << t->referralRedeemSelfCode();
        QTest::newRow("unavailable")
            << u"referral_unavailable"_qs << t->referralRedeemUnavailable();
        // A conflict has no message of its own and shares the generic text.
        QTest::newRow("conflict") << u"referral_conflict"_qs << t->referralRedeemErrorGeneric();
    }
    void inviteErrors()
    {
        QFETCH(QString, code);
        QTEST(InviteCodeCard::_errLabel(code, *english()), "text");
    }

    void shareLink_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("link");
        QTest::newRow("as given") << u"https://tavrin.test"_qs << u"en"_qs << u"Ab-9_x"_qs
                                  << u"https://tavrin.test/app/en/sign-up?ref=Ab-9_x"_qs;
        QTest::newRow("Kazakh") << u"https://tavrin.test"_qs << u"kk"_qs << u"K7Q2"_qs
                                << u"https://tavrin.test/app/kk/sign-up?ref=K7Q2"_qs;
        // A code cannot add a parameter, a fragment or a path to the link.
        QTest::newRow("escaped")
            << u"https://tavrin.test"_qs << u"fa"_qs << u"a b&next=/x#y?é"_qs
            << u"https://tavrin.test/app/fa/sign-up?ref=a%20b%26next%3D%2Fx%23y%3F%C3%A9"_qs;
    }
    // The language becomes a path segment and the code a query value. Dash and underscore pass
    // unescaped, while a space becomes %20, & becomes %26 and é becomes its two UTF-8 bytes,
    // %C3%A9.
    void shareLink()
    {
        QFETCH(QString, origin);
        QFETCH(QString, language);
        QFETCH(QString, code);
        QTEST(ReferralScreen::shareLinkFor(origin, language, code), "link");
    }
};

// Supplies main() with a QApplication. The .moc include after it is needed because the Q_OBJECT
// class is defined in a .cpp file.
QTEST_MAIN(TestSubscriptionRules)
#include "tst_subscription_rules.moc"
