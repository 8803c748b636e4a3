#pragma once

#include "banners/banner_timings.h"

#include <QList>

class AccountProvider;
class AnnouncementProvider;
class BannerDismissals;
class Clock;
class LinkOpener;
class QWidget;
class TunnelProvider;
class UpdateProvider;

// What the banners over the connect screen read. Without a holder its banner is left out; the
// account banners need somewhere to open links.
struct ConnectBannerHolders
{
    TunnelProvider &tunnel;
    AccountProvider &account;
    BannerDismissals *dismissals = nullptr;
    AnnouncementProvider *announcements = nullptr;
    UpdateProvider *updates = nullptr;
    LinkOpener *links = nullptr;
    const Clock *clock = nullptr; // the wall clock when null
    BannerTimings timings;
};

// The banner column, top to bottom: the kill-switch warning (closed under "kill_switch"), the
// announcement (closed by dismissing it), the trial ("trial"), the subscription
// ("subscription") and the update ("update").
QList<QWidget *> connectBannerColumn(const ConnectBannerHolders &holders);
