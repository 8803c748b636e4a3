/*
 * Creates the connect screen's banners in display order and skips those whose holders are missing.
 * The banners are created without a parent, so the caller has to place them in one or delete them.
 */
#include "banners/connect_banner_column.h"

#include "banners/announcement_banner.h"
#include "banners/dismissible_banner.h"
#include "banners/kill_switch_warning_banner.h"
#include "banners/subscription_banner.h"
#include "banners/trial_banner.h"
#include "banners/update_banner.h"
#include "util/clock.h"

QList<QWidget *> connectBannerColumn(const ConnectBannerHolders &holders)
{
    BannerDismissals *dismissals = holders.dismissals;
    // The tunnel is a reference, so this banner is always there and the list is never empty. With
    // null dismissals it simply gets no close button.
    QList<QWidget *> column{new DismissibleBanner(
        QStringLiteral("kill_switch"), new KillSwitchWarningBanner(holders.tunnel), dismissals)};
    if (holders.announcements && holders.links)
        column.append(new AnnouncementBanner(*holders.announcements, *holders.links));
    if (holders.links) {
        const Clock &clock = holders.clock ? *holders.clock : Clock::system();
        column.append(new DismissibleBanner(
            TrialBanner::dismissalId,
            new TrialBanner(holders.account, *holders.links, dismissals, holders.timings),
            dismissals));
        // The id is the key the dismissal is kept under; two banners sharing one would be hidden
        // together.
        column.append(new DismissibleBanner(
            QStringLiteral("subscription"),
            new SubscriptionBanner(holders.account, *holders.links, clock), dismissals));
    }
    if (holders.updates && holders.links)
        column.append(new DismissibleBanner(
            QStringLiteral("update"),
            new UpdateBanner(*holders.updates, holders.account, *holders.links), dismissals));
    return column;
}
