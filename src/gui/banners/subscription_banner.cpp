/*
 * Turns the account's subscription and the current time into a strip saying that it has ended or
 * soon will, or hides the banner. refresh() is the one place that sets m_status and dresses the
 * strip from it; it runs at construction, on each change signal of the account holder and on a
 * change of language or style. The button and a tap on the strip share one handler, which starts
 * the billing hand-off.
 */
#include "banners/subscription_banner.h"

#include "account/account_provider.h"
#include "banners/banner_palette.h"
#include "banners/banner_strip.h"
#include "banners/banner_visibility.h"
#include "banners/open_billing.h"
#include "banners/strip_button.h"
#include "l10n/app_localizations.h"
#include "theme/theme.h"
#include "util/async.h"
#include "util/clock.h"

#include <QEvent>
#include <QVBoxLayout>

#include <algorithm>

SubscriptionBanner::SubscriptionBanner(AccountProvider &account, LinkOpener &links,
                                       const Clock &clock, QWidget *parent)
    : QWidget(parent)
    , m_account(&account)
    , m_links(links)
    , m_clock(clock)
    , m_strip(new BannerStrip(QStringLiteral("subscription_banner_strip")))
{
    setObjectName(QStringLiteral("subscription_banner"));
    m_renew = m_strip->addButton(QStringLiteral("subscription_renew"));
    auto open = [this] {
        startDetached(_openBilling(), QStringLiteral("[subscription banner] billing"));
    };
    connect(m_renew, &QAbstractButton::clicked, this, open);
    connect(m_strip, &BannerStrip::tapped, this, open);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_strip);
    connect(&account, &AccountProvider::changed, this, &SubscriptionBanner::refresh);
    refresh();
}

SubscriptionBanner::Status
SubscriptionBanner::statusFor(const std::optional<SubscriptionInfo> &subscription,
                              const QDateTime &now)
{
    if (!subscription)
        return {};
    const bool expiredStatus = subscription->status == u"expired";
    const QDateTime &end = subscription->endAt;
    // Without a usable end date only the status word can decide, and no days can be counted.
    if (!end.isValid())
        return expiredStatus ? Status{Status::Kind::expired, 0} : Status{};
    // At the very moment of the end this is still false, and the result is ending soon with 0
    // days.
    if (expiredStatus || now > end)
        return {Status::Kind::expired, 0};
    // Whole days, truncated towards zero (the end lies ahead here).
    const qint64 days = now.msecsTo(end) / (24LL * 60 * 60 * 1000);
    // 7 days and 23 hours count as 7 and warn; exactly 8 days do not. With 3 hours left the count
    // is 0.
    if (days >= 8)
        return {};
    return {Status::Kind::endingSoon, int(std::clamp<qint64>(days, 0, 999))};
}

void SubscriptionBanner::refresh()
{
    // A deleted account holder is treated like a missing subscription, so the banner hides.
    m_status = statusFor(m_account ? m_account->subscription() : std::nullopt, m_clock.now());
    // Set before the texts are looked up, so that visibility is right even when there are none.
    setBannerShown(this, m_status.kind != Status::Kind::none);
    const auto texts = AppLocalizations::of(this);
    if (m_status.kind == Status::Kind::none || !texts)
        return;
    const Theme &theme = Theme::current();
    if (m_status.kind == Status::Kind::expired) {
        m_strip->setLook(BannerPalette::lapsed(theme));
        m_strip->setTitle(texts->subscriptionBannerExpiredTitle());
        m_strip->setBody(texts->subscriptionBannerExpiredBody());
    } else {
        m_strip->setLook(BannerPalette::amber(QStringLiteral("clock"), theme));
        m_strip->setTitle(texts->subscriptionBannerExpiringSoon(m_status.daysLeft));
        // Clears the body that an earlier expired state may have left in the same strip.
        m_strip->setBody(QString());
    }
    m_renew->setText(texts->subscriptionRenew());
    m_renew->setAccessibleName(texts->subscriptionRenew());
    m_strip->updateButtons();
}

QCoro::Task<void> SubscriptionBanner::_openBilling()
{
    if (!m_account)
        co_return;
    // The notice is left at its default, so a failure is reported even if this banner has gone by
    // then.
    QCoro::Task<void> open = openBilling(this, *m_account, m_links, billingReturnPath);
    co_await std::move(open);
}

void SubscriptionBanner::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The look is made from theme colours and the labels from texts, so either change needs a full
    // refresh.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::StyleChange)
        refresh();
}
