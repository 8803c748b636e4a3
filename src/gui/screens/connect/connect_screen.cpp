/*
 * Draws the tunnel's and the account's state as one page and turns presses into tunnel actions,
 * server refreshes or signals to the owner. The holders keep the state: their change notifications
 * lead to refresh(), which reads them afresh and updates the widgets, so handlers need not touch
 * the widgets after acting. A timer moves only the session figures, and only while the page is
 * shown and connected. Banners are built on a later turn, or at the latest when the page is made
 * visible. Messages go to the snack bar host and are dropped where there is none.
 */
#include "screens/connect/connect_screen.h"

#include "account/account_provider.h"
#include "account/brand_provider.h"
#include "app/app_scope.h"
#include "appearance/motion_preference.h"
#include "banners/banner_overlay.h"
#include "banners/connect_banner_column.h"
#include "l10n/app_localizations.h"
#include "lock/lock_provider.h" // completes the tunnel holder's inline setters
#include "routing/split_tunnel_provider.h"
#include "screens/connect/connect_header.h"
#include "screens/connect/connect_state_text.h"
#include "screens/connect/error_line.h"
#include "screens/connect/invite_chip.h"
#include "screens/connect/location_chip.h"
#include "screens/connect/partner_power_button.h"
#include "screens/connect/power_press.h"
#include "screens/connect/session_stats.h"
#include "screens/connect/trust_card.h"
#include "system/client_log.h"
#include "theme/theme.h"
#include "theme/wide_layout.h"
#include "tunnel/tunnel_provider.h"
#include "util/async.h"
#include "util/clock.h"
#include "util/shared_outcome.h"
#include "widgets/content_box.h"
#include "widgets/keyboard_focus.h"
#include "widgets/logo_power_button.h"
#include "widgets/onboarding_anchor.h"
#include "widgets/onboarding_anchors.h"
#include "widgets/snack_bar_host.h"
#include "widgets/staged_build.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
constexpr qreal kPowerSize = 180;

std::shared_ptr<AppLocalizations> textsFor(const QWidget *w)
{
    return AppLocalizations::of(w);
}

// Replaces "No servers yet" with the outcome of the refresh while the screen is still shown.
void showRefreshOutcome(ConnectScreen *screen, const RefreshReport &report)
{
    const auto texts = textsFor(screen);
    if (!texts)
        return;
    const std::optional<QString> message = PowerPress::refreshMessage(report, *texts);
    SnackBarHost *host = SnackBarHost::of(screen);
    if (!message || !host)
        return;
    host->hideCurrent();
    host->showMessage(*message);
}

// The report that answers a press while a refresh runs: waits behind it, then reads what it
// brought.
QCoro::Task<RefreshReport> reportOfRunningRefresh(AccountProvider *account)
{
    // Tested again after each wait, because a change notification need not mean the refresh has
    // ended, and another refresh may have begun meanwhile.
    while (account->manualRefreshInFlight() || account->configRefreshInFlight()) {
        if (account->configRefreshInFlight()) {
            auto joining = account->refreshConfig();
            // This report is dropped: the answer is read from the account once neither kind of
            // refresh is running.
            const RefreshReport joined = co_await std::move(joining);
            Q_UNUSED(joined);
        } else {
            // The manual refresh notifies when it ends.
            SharedOutcome<void> notified;
            const auto connection = QObject::connect(account, &AccountProvider::changed,
                                                     [notified]() mutable { notified.setValue(); });
            co_await notified;
            // Each lap makes its own connection, so it is removed here; otherwise they would pile
            // up on the account while the loop goes round.
            QObject::disconnect(connection);
        }
    }
    // The session may have ended during the wait, and then the report is "signed out", whatever
    // configuration is held.
    co_return account->session() ? AccountProvider::_reportFor(account->serverConfig())
                                 : RefreshReport::of(RefreshOutcome::signedOut);
}

// The refresh of a power press that found no server: its own, or the one already running.
QCoro::Task<void> refreshAfterPress(QPointer<ConnectScreen> screen, AccountProvider *account,
                                    bool behindRunning)
{
    auto refreshing = behindRunning ? reportOfRunningRefresh(account) : account->refreshNow();
    const RefreshReport report = co_await std::move(refreshing);
    // The refresh may outlast the screen. The pointer is null by then, and the outcome goes
    // unshown.
    if (screen)
        showRefreshOutcome(screen, report);
}
} // namespace

// Builds the parts that last as long as the screen. The power button is not among them: refresh()
// makes it, since its kind depends on the brand. The brand and motion holders may be null, and
// without a clock the system one is used.
ConnectScreen::ConnectScreen(ConnectScreenHolders holders, std::function<void()> onOpenLocations,
                             QWidget *parent)
    : QWidget(parent)
    , m_tunnel(&holders.tunnel)
    , m_account(&holders.account)
    , m_brand(holders.brand)
    , m_motion(holders.motion)
    , m_clock(holders.clock ? *holders.clock : Clock::system())
    , m_onOpenLocations(std::move(onOpenLocations))
{
    setObjectName(QStringLiteral("connect_screen"));

    // The labels are empty here; retranslate() fills them in at the end of the constructor.
    m_header = new ConnectHeader({});
    connect(m_header, &ConnectHeader::scanQrRequested, this, &ConnectScreen::scanQrRequested);
    connect(m_header, &ConnectHeader::linkDeviceRequested, this,
            &ConnectScreen::linkDeviceRequested);
    connect(m_header, &ConnectHeader::setupAssistantRequested, this,
            &ConnectScreen::setupAssistantRequested);

    // The body: trust card, the centre (scrolls when short), the chips. It is placed before it
    // is filled: a filled tree given a new parent would be styled all over again.
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("connect_body"));
    // Banners float over the top of the body; they come on a turn of their own.
    m_overlay = new BannerOverlay(body, {});
    auto *screen = new QVBoxLayout(this);
    screen->setContentsMargins(0, 0, 0, 0);
    screen->setSpacing(0);
    screen->addWidget(m_header);
    screen->addWidget(m_overlay, 1);

    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 4, 16, 12);
    column->setSpacing(8);

    m_trust = new TrustCard;
    m_trustBox = new ContentBox(m_trust, TrustCard::maxWidth);
    column->addWidget(m_trustBox);

    auto *centre = new QWidget;
    centre->setObjectName(QStringLiteral("connect_centre"));
    auto *centreColumn = new QVBoxLayout(centre);
    centreColumn->setContentsMargins(0, 0, 0, 0);
    centreColumn->setSpacing(2);
    // This stretch and its twin after the figures share the spare height equally, which keeps the
    // group in the middle.
    centreColumn->addStretch(1);
    // A fixed place for the power button, so that buildPowerButton() can swap the button without
    // disturbing the rest of the column.
    m_powerSlot = new QWidget;
    auto *slotLayout = new QVBoxLayout(m_powerSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    centreColumn->addWidget(m_powerSlot, 0, Qt::AlignHCenter);
    m_stateText = new Label(QString(), Label::Style::titleLarge);
    m_stateText->setObjectName(QStringLiteral("connect_state_text"));
    QFont stateFont = Label::fontFor(Label::Style::titleLarge);
    stateFont.setWeight(QFont::Bold);
    m_stateText->setFont(stateFont);
    m_stateText->setAlignment(Qt::AlignCenter);
    centreColumn->addWidget(m_stateText, 0, Qt::AlignHCenter);
    m_errorLine = new ErrorLine;
    connect(m_errorLine, &QAbstractButton::clicked, this, &ConnectScreen::copyError);
    centreColumn->addWidget(m_errorLine, 0, Qt::AlignHCenter);
    centreColumn->addSpacing(6);
    m_stats = new SessionStats;
    centreColumn->addWidget(m_stats, 0, Qt::AlignHCenter);
    centreColumn->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("connect_centre_scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the centre grow to the viewport's height, which gives its two stretches room to work;
    // when the content is taller, it scrolls.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No Tab stop of its own: it scrolls to the power button or the error line when they take
    // the focus.
    scroll->setFocusPolicy(Qt::NoFocus);
    column->addWidget(scroll, 1);
    scroll->setWidget(centre);
    scroll->viewport()->setAutoFillBackground(false);
    // Must come after setWidget(), which turns the background filling of the widget it is given
    // on.
    centre->setAutoFillBackground(false);

    m_invite = new InviteChip(QString());
    connect(m_invite, &QAbstractButton::clicked, this, &ConnectScreen::referralRequested);
    m_inviteAnchor = new OnboardingAnchor(QStringLiteral("invite_chip"), m_invite);
    column->addWidget(m_inviteAnchor, 0, Qt::AlignHCenter);
    m_location = new LocationChip;
    connect(m_location, &QAbstractButton::clicked, this, [this] {
        if (m_onOpenLocations)
            m_onOpenLocations();
    });
    column->addWidget(new OnboardingAnchor(QStringLiteral("location_chip"), m_location), 0,
                      Qt::AlignHCenter);

    // Only the interval is set here. refresh() starts and stops the ticker, and hideEvent() stops
    // it too.
    m_ticker.setInterval(holders.uptimeTick);
    // Only the uptime moves with time; everything else follows the holders' notifications.
    connect(&m_ticker, &QTimer::timeout, this, &ConnectScreen::showSessionFigures);

    connect(m_tunnel, &TunnelProvider::changed, this, &ConnectScreen::refresh);
    connect(m_account, &AccountProvider::changed, this, &ConnectScreen::refresh);
    if (m_brand)
        connect(m_brand, &BrandProvider::changed, this, &ConnectScreen::refresh);
    if (m_motion)
        connect(m_motion, &MotionPreference::changed, this, &ConnectScreen::refresh);
    // Comes after all the widgets exist, because it goes on to refresh(), which writes to nearly
    // all of them and builds the power button.
    retranslate();

    const ConnectBannerHolders bannerHolders{
        *m_tunnel,       *m_account,    holders.dismissals, holders.announcements,
        holders.updates, holders.links, holders.clock,      BannerTimings{}};
    // The holders are captured by value, as the build runs after this constructor's locals are
    // gone. setVisible() finishes it early if the screen is shown first.
    m_bannerBuild = StagedBuild::once({[this, bannerHolders] {
                                          buildBanners(bannerHolders);
                                      }},
                                      this);
}

void ConnectScreen::buildBanners(const ConnectBannerHolders &holders)
{
    m_banners = connectBannerColumn(holders);
    m_overlay->addBanners(m_banners);
    // The order was first set without banners, so it is set again now that they exist.
    orderFocus();
}

// Takes the holders from the application's scope, with an uptime tick of one second.
ConnectScreen::ConnectScreen(AppScope &scope, std::function<void()> onOpenLocations,
                             QWidget *parent)
    : ConnectScreen(ConnectScreenHolders{scope.tunnel(), scope.account(), &scope.brand(),
                                         &scope.bannerDismissals(), &MotionPreference::system(),
                                         &scope.clock(), std::chrono::seconds(1),
                                         &scope.announcements(), &scope.updates(), &scope.links()},
                    std::move(onOpenLocations), parent)
{
}

ConnectScreen::~ConnectScreen() = default;

// At most one of the two buttons exists at a time; the result is null until the first refresh()
// that has texts.
QWidget *ConnectScreen::powerButton() const
{
    if (m_partnerButton)
        return m_partnerButton;
    return m_logoButton;
}

// Sets the texts that depend on the language alone, then leaves those that also depend on state to
// refresh(). A power button not built yet is skipped, as it gets its label when it is made.
void ConnectScreen::retranslate()
{
    const auto texts = textsFor(this);
    if (!texts)
        return;
    m_header->setLabels(
        {texts->scanQr(), texts->linkDeviceTileTitle(), texts->setupAssistantCardTitle()});
    m_invite->setLabel(texts->referralTitle());
    if (m_logoButton)
        m_logoButton->setLabel(texts->cnPowerLabel());
    if (m_partnerButton)
        m_partnerButton->setLabel(texts->cnPowerLabel());
    refresh();
}

// Run again whenever the banners or the power button are built, as new widgets have no place in
// the order yet. The helper is called with a leading "::" because the bare name would find this
// method.
void ConnectScreen::orderFocus()
{
    // Reading order: the header, the banners over the body, then the body top to bottom.
    QList<QWidget *> parts{m_header};
    parts += m_banners;
    parts += {m_powerSlot, m_errorLine, m_inviteAnchor, m_location};
    ::orderFocus(parts);
}

// Makes sure the slot holds the kind of button the brand calls for. Called on every refresh, it
// does nothing while the kind stays the same: with a logo button in place, false returns at once
// and true replaces it with a partner button.
void ConnectScreen::buildPowerButton(bool partner)
{
    if (partner ? m_partnerButton != nullptr : m_logoButton != nullptr)
        return;
    const auto texts = AppLocalizations::current();
    const QString label = texts ? texts->cnPowerLabel() : QString();
    QLayoutItem *old = m_powerSlot->layout()->takeAt(0);
    // takeAt() only hands the item over, and deleting a layout item leaves its widget alive, so
    // both are deleted, the widget first while the item can still name it.
    if (old) {
        delete old->widget();
        delete old;
    }
    // Both are cleared before one is set, which keeps to the rule that powerButton() and refresh()
    // rely on: the pointer that is not null is the button on screen.
    m_logoButton = nullptr;
    m_partnerButton = nullptr;
    QAbstractButton *button = nullptr;
    if (partner) {
        m_partnerButton = new PartnerPowerButton(m_tunnel->state(), kPowerSize, label);
        button = m_partnerButton;
    } else {
        m_logoButton = new LogoPowerButton(m_tunnel->state(), kPowerSize, label);
        button = m_logoButton;
    }
    connect(button, &QAbstractButton::clicked, this, &ConnectScreen::pressPower);
    m_powerSlot->layout()->addWidget(new OnboardingAnchor(QStringLiteral("power_button"), button));
    // The screen's first focus.
    setFocusProxy(button);
    orderFocus();
}

// Recomputes the whole page from the holders and may be called at any time, as often as wanted.
// Without texts it changes nothing.
void ConnectScreen::refresh()
{
    const auto texts = textsFor(this);
    if (!texts)
        return;
    const RuntimeBrand brand = brandOf(m_brand);
    const bool signedIn = m_account->session().has_value();
    const TunnelState state = m_tunnel->state();
    const bool connected = state == TunnelState::connected;

    m_header->setState(isWideLayout(this), brand.name, signedIn);

    const std::optional<TunnelConfig> selected = m_tunnel->activeConfig();
    std::optional<AccountProvider::LocationPath> path;
    if (selected)
        path = m_account->lookupLocationPathByHost(selected->server());
    m_trustBox->setVisible(selected.has_value());
    if (selected) {
        const QMap<int, qint64> latencies = m_tunnel->latencies();
        const int index = int(m_tunnel->activeIndex());
        // A missing latency has to stay apart from a measured one, since value() gives 0 for an
        // absent key. With entries for 0 and 2 and active index 1, the row gets no latency rather
        // than 0.
        const std::optional<qint64> latency = latencies.contains(index)
                                                  ? std::optional<qint64>(latencies.value(index))
                                                  : std::nullopt;
        const std::optional<QString> transport =
            m_tunnel->stats() ? std::optional<QString>(m_tunnel->stats()->transport) : std::nullopt;
        m_trust->setRows(TrustCard::rows(*selected, path, latency, transport, *texts));
    }

    // Before the state is set below, so that a button swapped in by this refresh gets its state
    // text as well.
    buildPowerButton(brand.isPartner());
    const ConnectStateText shown = ConnectStateText::of(state, *texts);
    // The button keeps its name and tells the tunnel's state beside it.
    if (m_logoButton) {
        m_logoButton->setState(state);
        m_logoButton->setStateText(shown.text);
    }
    if (m_partnerButton) {
        m_partnerButton->setState(state);
        m_partnerButton->setStateText(shown.text);
    }

    m_stateText->setText(shown.text);
    m_stateText->setTone(shown.tone);
    const std::optional<QString> &error = m_tunnel->lastError();
    // All three are needed: an error text still held in another state is not shown, nor is an
    // empty one in the error state.
    const bool showError = state == TunnelState::error && error && !error->isEmpty();
    m_errorLine->setVisible(showError);
    if (showError)
        m_errorLine->setErrorText(*error);

    showSessionFigures();
    // The uptime advances only on screen: a hidden or minimised screen wakes nothing.
    if (connected && m_shown && !m_ticker.isActive())
        m_ticker.start();
    else if (!connected || !m_shown)
        m_ticker.stop();

    showFetchFailure(*texts);
    m_inviteAnchor->setVisible(signedIn);
    // Signed out is passed on like reduced motion, because the chip is hidden then.
    m_invite->pulse().syncMotion(!signedIn || (m_motion && m_motion->reduceMotion()));
    m_location->setRegion(LocationChip::regionLabel(selected, path, *texts), texts->cnChange());
}

// Runs in every refresh and on every tick. It touches the figures alone, so a tick does not
// rebuild the rest of the page.
void ConnectScreen::showSessionFigures()
{
    m_stats->setValues(m_tunnel->state() == TunnelState::connected, m_tunnel->connectedSince(),
                       m_tunnel->stats(), m_clock.now());
}

// Carries out what PowerPress decides from the state at the moment of the press. Missing texts
// drop only the messages; the action itself still runs.
void ConnectScreen::pressPower()
{
    const auto texts = textsFor(this);
    const PowerPress::Action action =
        PowerPress::decide(PowerPress::inputsOf(*m_tunnel, *m_account));
    switch (action) {
    case PowerPress::Action::toggle:
        startDetached(m_tunnel->toggle(), QStringLiteral("connect screen: power toggle"));
        return;
    case PowerPress::Action::connect:
        startDetached(m_tunnel->connect(), QStringLiteral("connect screen: power connect"));
        return;
    case PowerPress::Action::openLocations:
        if (m_onOpenLocations)
            m_onOpenLocations();
        return;
    case PowerPress::Action::accessLapsed:
        if (texts)
            showMessage(texts->trialEndedBody());
        return;
    case PowerPress::Action::refreshServers:
    case PowerPress::Action::awaitRefresh: {
        // Said before the refresh starts, so that showRefreshOutcome() finds this message to
        // replace even when the outcome comes quickly.
        if (texts)
            showMessage(texts->noServersYet());
        // With a refresh already under way the press waits for that one; otherwise it begins its
        // own.
        const bool behindRunning = action == PowerPress::Action::awaitRefresh;
        startDetached(refreshAfterPress(QPointer<ConnectScreen>(this), m_account, behindRunning),
                      QStringLiteral("connect screen: refresh servers"));
        return;
    }
    }
}

// Tells a signed-in user without servers that fetching them failed. For example, the first failure
// shows the message and later notifications stay silent; once 3 configurations arrive the flag is
// cleared, and losing them again allows another message.
void ConnectScreen::showFetchFailure(const AppLocalizations &texts)
{
    const PowerPress::Inputs in = PowerPress::inputsOf(*m_tunnel, *m_account);
    // Said once for each time the account is left without servers, not at every notification.
    if (!in.signedIn || in.configHeld || in.configCount > 0) {
        m_fetchFailureShown = false;
        return;
    }
    // A failure while the screen is hidden is not marked as said, so the refresh in showEvent()
    // can still report it.
    if (m_fetchFailureShown || !m_shown || !PowerPress::showsFetchFailure(in))
        return;
    if (SnackBarHost *host = SnackBarHost::of(this)) {
        host->showMessage(texts.hmRefreshFailed());
        // Set only when a host took the message; without one, the next refresh tries again.
        m_fetchFailureShown = true;
    }
}

void ConnectScreen::copyError()
{
    // Read from the tunnel at the click, not from the line on screen; if the error has gone by
    // then, the clipboard is left alone.
    const std::optional<QString> &error = m_tunnel->lastError();
    if (!error)
        return;
    QGuiApplication::clipboard()->setText(*error);
    if (const auto texts = textsFor(this))
        showMessage(texts->copied());
}

void ConnectScreen::showMessage(const QString &text)
{
    if (SnackBarHost *host = SnackBarHost::of(this))
        host->showMessage(text);
}

void ConnectScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The header follows the width (logo and name only when narrow); one refresh per turn.
    if (!m_refreshQueued) {
        // However many resizes arrive before the timer fires, one refresh is queued. With the
        // screen as its context, the timer's call is dropped if the screen is destroyed first.
        m_refreshQueued = true;
        QTimer::singleShot(0, this, [this] {
            // Cleared before refreshing, so that a resize caused by the refresh can queue another.
            m_refreshQueued = false;
            refresh();
        });
    }
}

void ConnectScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        // Start-up measurements read the time to the first connect screen from this line.
        clientLog(QStringLiteral("[connect_screen] shown"));
    }
    // Set before refresh(), which reads it to decide whether the ticker may run and a fetch
    // failure may be shown.
    m_shown = true;
    refresh();
}

void ConnectScreen::setVisible(bool visible)
{
    // Before the show, so that the banners are shown with the screen, in its first frame.
    if (visible && m_bannerBuild)
        m_bannerBuild->finish();
    QWidget::setVisible(visible);
}

void ConnectScreen::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_shown = false;
    // Stopped directly, as hiding does not refresh; showEvent() starts it again through refresh()
    // if the tunnel is still connected.
    m_ticker.stop();
}

void ConnectScreen::changeEvent(QEvent *event)
{
    // A new language ends in a refresh through retranslate(); a new direction alone changes no
    // text, so it only refreshes.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (event->type() == QEvent::LayoutDirectionChange)
        refresh();
    QWidget::changeEvent(event);
}
