#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>

class AccountProvider;
class AnnouncementProvider;
class AppLocalizations;
class AppScope;
class BannerDismissals;
class BannerOverlay;
class BrandProvider;
class Clock;
class ConnectHeader;
class ErrorLine;
class InviteChip;
class Label;
class LinkOpener;
class LocationChip;
class LogoPowerButton;
class MotionPreference;
class PartnerPowerButton;
class SessionStats;
class StagedBuild;
class TrustCard;
class TunnelProvider;
class UpdateProvider;
struct ConnectBannerHolders;

// The holders the connect screen reads. The brand, dismissals and motion preference may be
// missing: the built-in brand, banners that cannot be closed and motion allowed. Without the
// announcement or update holder, or without a link opener, their banners are left out.
struct ConnectScreenHolders
{
    TunnelProvider &tunnel;
    AccountProvider &account;
    BrandProvider *brand = nullptr;
    BannerDismissals *dismissals = nullptr;
    MotionPreference *motion = nullptr;
    const Clock *clock = nullptr; // the wall clock when null; the uptime counts from it
    std::chrono::milliseconds uptimeTick = std::chrono::seconds(1);
    AnnouncementProvider *announcements = nullptr;
    UpdateProvider *updates = nullptr;
    LinkOpener *links = nullptr;
};

// The first tab: the power button with the tunnel's state, uptime and traffic, the selected
// server's trust card, the invite and location chips, and the banners over its top. It keeps no
// tunnel or account state of its own; every change of either holder rebuilds what it shows.
class ConnectScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConnectScreen)

public:
    ConnectScreen(ConnectScreenHolders holders, std::function<void()> onOpenLocations,
                  QWidget *parent = nullptr);
    // Over the application's holders, with the host's own motion preference.
    ConnectScreen(AppScope &scope, std::function<void()> onOpenLocations,
                  QWidget *parent = nullptr);
    ~ConnectScreen() override;

    // What a press of the power button does; the button runs it.
    void pressPower();
    bool uptimeTickerRunning() const { return m_ticker.isActive(); }
    // The power button on screen: the logo mark, or the plain ring of a partner brand.
    QWidget *powerButton() const;
    // The banners, built on a turn of their own, join before the screen first shows if their
    // turn has not come yet.
    void setVisible(bool visible) override;

public slots:
    void refresh();

signals:
    // The header's buttons and the invite chip, for the pages the shell opens.
    void scanQrRequested();
    void linkDeviceRequested();
    void setupAssistantRequested();
    void referralRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void buildBanners(const ConnectBannerHolders &holders);
    // The texts the parts keep (labels and names); refresh() sets the ones that follow the state.
    void retranslate();
    void orderFocus();
    void buildPowerButton(bool partner);
    void showSessionFigures();
    void copyError();
    void showMessage(const QString &text);
    void showFetchFailure(const AppLocalizations &texts);

    TunnelProvider *m_tunnel;
    AccountProvider *m_account;
    QPointer<BrandProvider> m_brand;
    QPointer<MotionPreference> m_motion;
    const Clock &m_clock;
    std::function<void()> m_onOpenLocations;

    ConnectHeader *m_header = nullptr;
    TrustCard *m_trust = nullptr;
    QWidget *m_trustBox = nullptr;
    QWidget *m_powerSlot = nullptr;
    LogoPowerButton *m_logoButton = nullptr;
    PartnerPowerButton *m_partnerButton = nullptr;
    Label *m_stateText = nullptr;
    ErrorLine *m_errorLine = nullptr;
    SessionStats *m_stats = nullptr;
    QWidget *m_inviteAnchor = nullptr;
    InviteChip *m_invite = nullptr;
    LocationChip *m_location = nullptr;
    BannerOverlay *m_overlay = nullptr;
    QList<QWidget *> m_banners;
    QPointer<StagedBuild> m_bannerBuild;
    QTimer m_ticker;
    bool m_refreshQueued = false;
    bool m_shown = false; // between a show and a hide event, also the window's minimising
    bool m_shownOnce = false;
    bool m_fetchFailureShown = false;
};
