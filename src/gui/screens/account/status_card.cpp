/*
 * Shows the state of the account's subscription on one card that has two faces, one for an account
 * without a subscription and one for a subscriber. refresh() is the single place that writes to
 * them: a new subscription, a changed account record and a language change all go through it. It
 * has static helpers turn the records into a small verdict first (plainOf() or standingOf()), then
 * maps that verdict to icons, colours and texts. The button under the faces serves both, with
 * different words.
 */
#include "screens/account/status_card.h"

#include "account/account_provider.h"
#include "banners/banner_palette.h"
#include "l10n/app_localizations.h"
#include "screens/account/status_card_row.h"
#include "screens/signin/reading_alignment.h"
#include "theme/theme.h"
#include "util/clock.h"
#include "widgets/card.h"
#include "widgets/filled_button.h"
#include "widgets/icon_label.h"
#include "widgets/tinted_box.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// A day is a fixed 24 hours, 86,400,000 ms, so a daylight saving change does not alter the count.
constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;
} // namespace

StatusCard::StatusCard(AccountProvider &account, const Clock &clock, QWidget *parent)
    : QWidget(parent)
    , m_account(&account)
    , m_clock(clock)
    , m_plainFace(new QWidget)
    , m_plainIcon(new IconLabel(QStringLiteral("award"), 28, Inks::primary))
    , m_title(new Label(QString(), Label::Style::titleMedium))
    , m_body(new Label(QString(), Label::Style::bodyMedium, Label::Tone::muted))
    , m_subscribedFace(new QWidget)
    , m_award(new IconLabel(QStringLiteral("award_filled"), 24, Inks::primary))
    , m_plan(new Label(QString(), Label::Style::titleMedium))
    , m_chip(new TintedBox(Inks::primary, 0.12, 12))
    , m_chipText(new Label(QString(), Label::Style::labelSmall, Label::Tone::primary))
    , m_endRow(new StatusCardRow(QStringLiteral("clock"), QStringLiteral("subscription_end")))
    , m_renewRow(new StatusCardRow(QStringLiteral("repeat"), QStringLiteral("subscription_renew")))
    , m_cycleRow(
          new StatusCardRow(QStringLiteral("calendar"), QStringLiteral("subscription_cycle")))
    , m_warning(new TintedBox(Inks::warningStrong, 0.12, 8))
    , m_warningIcon(new IconLabel(QStringLiteral("warning"), 18, Inks::warningStrong))
    , m_warningText(new Label(QString(), Label::Style::bodyMedium))
    , m_billing(new FilledButton)
{
    setObjectName(QStringLiteral("subscription_status_card"));
    const Spacing &s = Theme::current().spacing;
    auto *card = new Card;
    QVBoxLayout *body = card->body();
    body->setSpacing(s.md);

    // Without a subscription: the icon beside the title and its explanation.
    auto *plainRow = new QHBoxLayout(m_plainFace);
    plainRow->setContentsMargins(0, 0, 0, 0);
    plainRow->setSpacing(s.md);
    m_plainIcon->setObjectName(QStringLiteral("subscription_plain_icon"));
    plainRow->addWidget(m_plainIcon, 0, Qt::AlignTop);
    auto *plainTexts = new QVBoxLayout;
    plainTexts->setSpacing(s.xs);
    m_title->setObjectName(QStringLiteral("subscription_title"));
    m_title->setWordWrap(true);
    m_body->setObjectName(QStringLiteral("subscription_body"));
    m_body->setWordWrap(true);
    plainTexts->addWidget(m_title);
    plainTexts->addWidget(m_body);
    plainRow->addLayout(plainTexts, 1);
    // Both faces sit in the same column and refresh() hides one of them. A hidden widget takes no
    // room in a Qt layout, so the button follows directly under the visible face.
    body->addWidget(m_plainFace);

    // With one: the plan and its status chip, three facts, and the warning when it ends soon.
    auto *subscribed = new QVBoxLayout(m_subscribedFace);
    subscribed->setContentsMargins(0, 0, 0, 0);
    subscribed->setSpacing(s.md);
    auto *header = new QHBoxLayout;
    header->setSpacing(s.sm);
    header->addWidget(m_award, 0, Qt::AlignVCenter);
    m_plan->setObjectName(QStringLiteral("subscription_plan"));
    QFont bold = m_plan->font();
    bold.setBold(true);
    m_plan->setFont(bold);
    // A Latin plan code still sits beside its icon in Persian.
    m_plan->setAlignment(readingAlignment());
    header->addWidget(m_plan, 1);
    m_chip->setObjectName(QStringLiteral("subscription_status_chip"));
    auto *chipRow = new QHBoxLayout(m_chip);
    chipRow->setContentsMargins(10, 3, 10, 3);
    m_chipText->setObjectName(QStringLiteral("subscription_status"));
    QFont semiBold = m_chipText->font();
    semiBold.setWeight(QFont::DemiBold);
    m_chipText->setFont(semiBold);
    chipRow->addWidget(m_chipText);
    header->addWidget(m_chip, 0, Qt::AlignVCenter);
    subscribed->addLayout(header);
    subscribed->addWidget(m_endRow);
    subscribed->addWidget(m_renewRow);
    subscribed->addWidget(m_cycleRow);
    m_warning->setObjectName(QStringLiteral("subscription_warning"));
    auto *warningRow = new QHBoxLayout(m_warning);
    warningRow->setContentsMargins(s.md, s.md, s.md, s.md);
    warningRow->setSpacing(s.sm);
    warningRow->addWidget(m_warningIcon, 0, Qt::AlignTop);
    m_warningText->setObjectName(QStringLiteral("subscription_warning_text"));
    m_warningText->setWordWrap(true);
    warningRow->addWidget(m_warningText, 1);
    subscribed->addWidget(m_warning);
    body->addWidget(m_subscribedFace);

    m_billing->setObjectName(QStringLiteral("subscription_billing"));
    m_billing->setIconName(QStringLiteral("open_in_new"));
    body->addWidget(m_billing);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);

    // The same signal is sent with or without a subscription; just the button's text tells the two
    // cases apart.
    connect(m_billing, &QAbstractButton::clicked, this, &StatusCard::billingRequested);
    // The account record decides the look without a subscription.
    connect(&account, &AccountProvider::changed, this, &StatusCard::refresh);
    // Must stay after the widgets are built, since it writes to them. No subscription has been set
    // yet, so the card starts on the plain face.
    refresh();
}

void StatusCard::setSubscription(const std::optional<SubscriptionInfo> &subscription)
{
    m_subscription = subscription;
    refresh();
}

// Judges a subscription at a given moment. Taking the time as an argument keeps the result
// dependent on the inputs alone.
StatusCard::Standing StatusCard::standingOf(const SubscriptionInfo &subscription,
                                            const QDateTime &now)
{
    Standing out;
    // Integer division truncates towards zero, on both sides of the end.
    out.daysLeft = subscription.endAt.isValid() ? now.msecsTo(subscription.endAt) / kDayMs : 0;
    out.cancelled = subscription.cancelledAt.has_value();
    out.expired = subscription.status == u"expired";
    // An ended subscription never warns of a coming end, whatever its days left.
    out.ended = out.cancelled || out.expired || subscription.status == u"cancelled";
    // Exactly 8 days left gives no warning, while 7 days and 23 hours truncates to 7 and does. A
    // subscription past its end whose status has not yet become an ended one still warns, with
    // zero or negative days.
    out.warning = !out.ended && out.daysLeft < 8;
    // An expired subscription is lapsed access: the error colour, like a cancelled one.
    out.accent = (out.cancelled || out.expired) ? Accent::error
                 : out.warning                  ? Accent::warning
                                                : Accent::primary;
    return out;
}

// The order matters: a running trial is tested first and wins over lapsed access. A missing record
// reads as free, which is what shows until the account record is there.
StatusCard::Plain StatusCard::plainOf(const std::optional<MeResponse> &me)
{
    if (!me)
        return Plain::free;
    if (me->isTrial)
        return Plain::trial;
    if (me->accessLapsed())
        return Plain::lapsed;
    return Plain::free;
}

QString StatusCard::_statusLabel(const SubscriptionInfo &subscription,
                                 const AppLocalizations &texts)
{
    // A cancellation time outranks the status, so a subscription still reported as "active" but
    // already cancelled reads as cancelled.
    if (subscription.cancelledAt)
        return texts.subscriptionStatusCancelled();
    const QString &status = subscription.status;
    if (status == u"active")
        return texts.subscriptionStatusActive();
    if (status == u"trialing")
        return texts.subscriptionStatusTrial();
    if (status == u"past_due")
        return texts.subscriptionStatusPastDue();
    if (status == u"cancelled")
        return texts.subscriptionStatusCancelled();
    if (status == u"expired")
        return texts.subscriptionStatusExpired();
    // A status not listed above is shown as received, so a new one from the control plane still
    // appears on the chip, untranslated.
    return status;
}

QString StatusCard::_formatDate(const QDateTime &time)
{
    // Converted to local time before the date is taken, so the day is the user's own: 22:30 UTC on
    // the 1st shows as the 2nd at UTC+3:30. An invalid time gives an empty string.
    return time.isValid() ? time.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"))
                          : QString();
}

int StatusCard::shownDays(qint64 days)
{
    // Clamped while still 64 bits wide, so the narrowing to int cannot overflow: -3 becomes 0 and
    // 1500 becomes 999.
    return int(std::clamp<qint64>(days, 0, 999));
}

// Colours icons and boxes, while toneOf() does the same for labels. A new accent needs a case in
// both, or it falls through to primary and the text no longer matches its surroundings.
Ink StatusCard::inkOf(Accent accent)
{
    switch (accent) {
    case Accent::warning:
        return Inks::warningStrong;
    case Accent::error:
        return Inks::error;
    case Accent::primary:
        break;
    }
    return Inks::primary;
}

Label::Tone StatusCard::toneOf(Accent accent)
{
    switch (accent) {
    case Accent::warning:
        return Label::Tone::warningStrong;
    case Accent::error:
        return Label::Tone::error;
    case Accent::primary:
        break;
    }
    return Label::Tone::primary;
}

void StatusCard::refresh()
{
    const auto texts = AppLocalizations::of(this);
    // The faces are switched before the check for texts, so the right one is visible even when
    // there are no translations to fill it with.
    m_plainFace->setVisible(!m_subscription);
    m_subscribedFace->setVisible(m_subscription.has_value());
    if (!texts)
        return;
    if (!m_subscription) {
        const std::optional<MeResponse> me = m_account ? m_account->me() : std::nullopt;
        m_plain = plainOf(me);
        switch (m_plain) {
        case Plain::trial:
            m_plainIcon->setIcon(QStringLiteral("hourglass"), &BannerPalette::amberInk);
            m_title->setText(texts->trialStatusTitle());
            // Reading me without a test is sound here, because plainOf() returns trial only for a
            // record that is present.
            m_body->setText(texts->trialStatusBody(shownDays(me->trialDaysLeft)));
            break;
        case Plain::lapsed:
            m_plainIcon->setIcon(QStringLiteral("lock_clock"), Inks::error);
            m_title->setText(texts->trialEndedTitle());
            m_body->setText(texts->trialEndedBody());
            break;
        case Plain::free:
            m_plainIcon->setIcon(QStringLiteral("award"), Inks::primary);
            m_title->setText(texts->subscriptionFree());
            m_body->setText(texts->subscriptionFreeBody());
            break;
        }
        m_billing->setText(texts->subscriptionUpgrade());
        m_billing->setAccessibleName(texts->subscriptionUpgrade());
        // The plain face is complete; what follows needs a subscription to read from.
        return;
    }
    const SubscriptionInfo &sub = *m_subscription;
    // Computed anew on each refresh, because the days left depend on the clock as well as on the
    // record. No timer is set here, so the count moves on only when something triggers a refresh.
    m_standing = standingOf(sub, m_clock.now());
    const Ink accent = inkOf(m_standing.accent);
    m_award->setIcon(QStringLiteral("award_filled"), accent);
    m_plan->setText(sub.planCode.toUpper());
    m_chip->setInk(accent);
    m_chipText->setTone(toneOf(m_standing.accent));
    m_chipText->setText(_statusLabel(sub, *texts));
    m_endRow->setLabel(texts->subscriptionExpiresAt());
    // A cancelled subscription that has not expired gets the error colour on its chip and award
    // icon, but neither a highlighted end date nor the warning box.
    const bool highlightEnd = m_standing.warning || m_standing.expired;
    // Without a highlight the row is given no tone, which also clears one left from an earlier
    // refresh.
    m_endRow->setValue(_formatDate(sub.endAt),
                       highlightEnd ? std::optional(toneOf(m_standing.accent)) : std::nullopt);
    m_renewRow->setLabel(texts->subscriptionRenewal());
    m_renewRow->setValue(sub.autoRenew ? texts->subscriptionAutoRenewOn()
                                       : texts->subscriptionAutoRenewOff());
    m_cycleRow->setLabel(texts->subscriptionCycle());
    m_cycleRow->setValue(QString::number(sub.cycleMonths) + u' ' + texts->subscriptionMonths());
    // Ending soon warns in orange; an expired one says so in the error colour.
    m_warning->setVisible(m_standing.warning || m_standing.expired);
    // Expiry is tested first because the box is shared. With 5 days left it is orange and names
    // the 5 days; once expired it takes the error colour and a text without a count.
    const Ink warningInk = m_standing.expired ? Inks::error : Inks::warningStrong;
    m_warning->setInk(warningInk);
    m_warningIcon->setIcon(QStringLiteral("warning"), warningInk);
    // The count is clamped, so a subscription past its end but not yet marked expired says 0 days,
    // not a negative number.
    m_warningText->setText(
        m_standing.expired ? texts->subscriptionBannerExpiredBody()
                           : texts->subscriptionExpiringWarning(shownDays(m_standing.daysLeft)));
    m_billing->setText(texts->manageSubscription());
    m_billing->setAccessibleName(texts->manageSubscription());
}

void StatusCard::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The texts were written into the labels as plain strings, so they have to be fetched again in
    // the new language.
    if (event->type() == QEvent::LanguageChange)
        refresh();
    // The plan's alignment was computed once from the reading direction and set explicitly, so it
    // has to be computed again when the direction flips.
    if (event->type() == QEvent::LayoutDirectionChange)
        m_plan->setAlignment(readingAlignment());
}
