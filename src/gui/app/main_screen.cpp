#include "app/main_screen.h"

#include "app/app_scope.h"
#include "banners/connection_status_bar.h"
#include "l10n/app_localizations.h"
#include "theme/theme.h"
#include "theme/wide_layout.h"
#include "util/async.h"
#include "widgets/app_bar.h"
#include "widgets/content_box.h"
#include "widgets/divider.h"
#include "widgets/keyboard_focus.h"
#include "widgets/label.h"
#include "widgets/navigation_bar.h"
#include "widgets/navigation_destination.h"
#include "widgets/navigation_rail.h"
#include "widgets/onboarding_anchor.h"
#include "widgets/onboarding_anchors.h"
#include "widgets/page_view.h"
#include "widgets/staged_build.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMap>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// The tabs' labels, in the order of the tabs.
QStringList tabLabels(const AppLocalizations &texts)
{
    return {texts.tabServers(), texts.tabRoutes(), texts.tabAccount(), texts.tabSettings()};
}

QList<NavigationDestination> destinations(const AppLocalizations &texts)
{
    const QStringList labels = tabLabels(texts);
    return {
        {QStringLiteral("server"), QStringLiteral("server_filled"), labels[0],
         QStringLiteral("tab_servers")},
        {QStringLiteral("route"), QStringLiteral("route_filled"), labels[1],
         QStringLiteral("tab_routes")},
        {QStringLiteral("person"), QStringLiteral("person_filled"), labels[2],
         QStringLiteral("tab_account")},
        {QStringLiteral("settings"), QStringLiteral("settings_filled"), labels[3],
         QStringLiteral("tab_settings")},
    };
}

// A tab whose screen another area builds later: its title over an empty body.
QWidget *plainPage(const QString &title, const QString &name, QWidget *parent)
{
    auto *page = new QWidget(parent);
    page->setObjectName(name);
    page->setProperty("plainTab", true);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new AppBar(title));
    column->addStretch(1);
    return page;
}

// Keeps the status bar over the top edge of the tab area whenever the area changes size.
class TabArea final : public QWidget
{
public:
    using QWidget::QWidget;
    std::function<void()> onResize;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        if (onResize)
            onResize();
    }
};

// Marks a navigation item's icon as a tour target: an anchor laid over the icon, transparent to
// the mouse, kept on the icon when the item changes size or direction.
class IconAnchor final : public QObject
{
public:
    IconAnchor(NavigationItem *item, const QString &id)
        : QObject(item)
        , m_item(item)
        , m_anchor(new OnboardingAnchor(id, nullptr, item))
    {
        m_anchor->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_anchor->setGeometry(item->iconRect());
        item->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_item &&
            (event->type() == QEvent::Resize || event->type() == QEvent::LayoutDirectionChange))
            m_anchor->setGeometry(m_item->iconRect());
        return QObject::eventFilter(watched, event);
    }

private:
    NavigationItem *m_item;
    OnboardingAnchor *m_anchor;
};

void markTourTargets(NavigationView &nav)
{
    new IconAnchor(nav.item(MainScreen::routesTab), QStringLiteral("tab_routes"));
    new IconAnchor(nav.item(MainScreen::accountTab), QStringLiteral("tab_account"));
}

} // namespace

MainScreen::MainScreen(AppScope &scope, ShellScreens screens, QWidget *parent,
                       SelectedTab selectedTab)
    : QWidget(parent)
    , m_scope(scope)
    , m_screens(std::move(screens))
    , m_selectedTabLater(selectedTab == SelectedTab::later)
{
    setObjectName(QStringLiteral("main_screen"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    connect(&m_scope.support(), &SupportProvider::changed, this, &MainScreen::refreshBadge);
    // The bar's height follows the tunnel; it is placed again once it has taken the change.
    connect(&m_scope.tunnel(), &TunnelProvider::changed, this, &MainScreen::placeStatusBar,
            Qt::QueuedConnection);
    handTextsToTunnel();
    // The layout follows the window the screen is placed in; a screen built inside its window
    // starts in its final layout instead of being built narrow and again at its first resize.
    m_wide = isWideLayout(parent ? parent->window()->size() : size());
    build();
}

MainScreen::~MainScreen()
{
    if (m_snackBars)
        m_snackBars->setBottomInset(0);
}

void MainScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateSnackBarInset();
}

void MainScreen::updateSnackBarInset()
{
    if (!m_snackBars)
        m_snackBars = SnackBarHost::of(this);
    if (m_snackBars)
        m_snackBars->setBottomInset(m_bar ? m_bar->sizeHint().height() : 0);
}

void MainScreen::handTextsToTunnel()
{
    const std::shared_ptr<AppLocalizations> texts = m_scope.texts();
    if (!texts)
        return;
    TunnelProvider &tunnel = m_scope.tunnel();
    tunnel.setVpnNotificationTexts({
        {QStringLiteral("text_connecting"), texts->connecting()},
        {QStringLiteral("text_connected"), texts->connected()},
        {QStringLiteral("text_killswitch_off"), texts->killSwitchNotificationOff()},
        {QStringLiteral("text_killswitch_on"), texts->killSwitchNotificationOn()},
        {QStringLiteral("text_disconnect"), texts->disconnect()},
    });
    tunnel.setBiometricConnectReason(texts->biometricConnectReason());
}

NavigationView *MainScreen::navigation() const
{
    if (m_rail)
        return m_rail;
    return m_bar;
}

QWidget *MainScreen::tabScreen(int index) const
{
    if (m_pages)
        return m_pages->page(index);
    return m_wideTabs.value(index).data();
}

QWidget *MainScreen::buildTab(int index, QWidget *parent)
{
    const std::shared_ptr<AppLocalizations> texts = m_scope.texts();
    switch (index) {
    case connectTab:
        if (m_screens.connect)
            return m_screens.connect(
                m_scope, [this] { openRoutes(); }, parent);
        return plainPage(texts->tabServers(), QStringLiteral("connect_tab"), parent);
    case routesTab:
        if (m_screens.routes)
            return m_screens.routes(m_scope, m_routesSegment, parent);
        return plainPage(texts->tabRoutes(), QStringLiteral("routes_tab"), parent);
    case accountTab:
        if (m_screens.account)
            return m_screens.account(m_scope, parent);
        return plainPage(texts->tabAccount(), QStringLiteral("account_tab"), parent);
    default:
        if (m_screens.settings)
            return m_screens.settings(
                m_scope, [this] { return selectTab(connectTab); }, parent);
        return plainPage(texts->tabSettings(), QStringLiteral("settings_tab"), parent);
    }
}

void MainScreen::build()
{
    m_built = true;
    delete m_layoutRoot;
    const std::shared_ptr<AppLocalizations> texts = m_scope.texts();
    auto *root = new QWidget(this);
    m_layoutRoot = root;
    layout()->addWidget(root);

    auto *area = new TabArea;
    area->setObjectName(QStringLiteral("tab_area"));
    area->onResize = [this] {
        placeStatusBar();
    };
    m_tabArea = area;
    auto *areaColumn = new QVBoxLayout(area);
    areaColumn->setContentsMargins(0, 0, 0, 0);
    areaColumn->setSpacing(0);

    NavigationView *nav = nullptr;
    if (m_wide) {
        auto *row = new QHBoxLayout(root);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        auto *rail = new NavigationRail(destinations(*texts));
        rail->setObjectName(QStringLiteral("navigation_rail"));
        auto *leading = new QWidget;
        auto *leadingRow = new QHBoxLayout(leading);
        leadingRow->setContentsMargins(0, 0, 0, 0);
        leadingRow->setSpacing(Theme::current().spacing.md);
        QWidget *logo = m_screens.logoMark ? m_screens.logoMark() : new QWidget;
        if (!m_screens.logoMark)
            logo->setFixedSize(32, 32); // the logo tile's place until it is supplied
        logo->setObjectName(logo->objectName().isEmpty() ? QStringLiteral("logo_mark")
                                                         : logo->objectName());
        leadingRow->addWidget(logo);
        auto *title = new Label(texts->appTitle(), Label::Style::titleLarge);
        title->setObjectName(QStringLiteral("rail_title"));
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        leadingRow->addWidget(title, 1);
        rail->setLeading(leading);
        row->addWidget(rail);
        row->addWidget(new Divider(Qt::Vertical));
        row->addWidget(new ContentBox(area, contentMaxWidth), 1);
        m_rail = rail;
        nav = rail;
        m_pages = nullptr;
        m_bar = nullptr;
        m_wideTabs = QList<QPointer<QWidget>>(tabCount);
        if (!m_selectedTabLater) {
            m_wideTabs[m_selected] = buildTab(m_selected, area);
            areaColumn->addWidget(m_wideTabs[m_selected]);
        }
    } else {
        auto *column = new QVBoxLayout(root);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        // The area goes in first, so the pages are built inside the screen.
        column->addWidget(area, 1);
        auto *pages = new PageView(
            tabCount,
            [this](int index, QWidget *parent) -> QWidget * {
                return m_selectedTabLater ? nullptr : buildTab(index, parent);
            },
            area);
        pages->setObjectName(QStringLiteral("tab_pages"));
        if (!m_selectedTabLater)
            pages->jumpToPage(m_selected);
        connect(pages, &PageView::pageChanged, this, &MainScreen::onPageChanged);
        areaColumn->addWidget(pages);
        auto *bar = new NavigationBar(destinations(*texts));
        bar->setObjectName(QStringLiteral("navigation_bar"));
        column->addWidget(bar);
        m_bar = bar;
        nav = bar;
        m_pages = pages;
        m_rail = nullptr;
        m_wideTabs.clear();
    }
    nav->setSelectedIndex(m_selected);
    // The window's first focus on this screen: the selected tab's (the power button).
    setFocusProxy(tabScreen(m_selected));
    markTourTargets(*nav);
    connect(nav, &NavigationView::destinationSelected, this, [this](int index) {
        startDetached(selectTab(index), QStringLiteral("[main_screen] select tab"));
    });

    m_statusBar = new ConnectionStatusBar(
        m_scope.tunnel(),
        [this] {
            startDetached(selectTab(connectTab), QStringLiteral("[main_screen] back to connect"));
        },
        area);
    m_statusBar->setObjectName(QStringLiteral("connection_status_bar"));
    placeStatusBar();
    refreshBadge();
    updateSnackBarInset();
    orderFocus();
}

void MainScreen::buildSelectedTab()
{
    if (!m_selectedTabLater)
        return;
    m_selectedTabLater = false;
    if (m_pages) {
        m_pages->jumpToPage(m_selected);
    } else if (m_tabArea && m_wideTabs.size() == tabCount && !m_wideTabs[m_selected]) {
        m_wideTabs[m_selected] = buildTab(m_selected, m_tabArea);
        m_tabArea->layout()->addWidget(m_wideTabs[m_selected]);
    }
    setFocusProxy(tabScreen(m_selected));
    // Placed again so that the status bar stays above the tab.
    placeStatusBar();
    orderFocus();
}

void MainScreen::orderFocus()
{
    // The status bar lies over the top of the tab.
    if (m_wide)
        ::orderFocus({m_rail, m_statusBar, m_tabArea});
    else
        ::orderFocus({m_statusBar, m_tabArea, m_bar});
}

void MainScreen::retranslate()
{
    const std::shared_ptr<AppLocalizations> texts = m_scope.texts();
    if (!texts)
        return;
    const QStringList labels = tabLabels(*texts);
    if (NavigationView *nav = navigation())
        nav->setLabels(labels);
    if (auto *title = findChild<Label *>(QStringLiteral("rail_title")))
        title->setText(texts->appTitle());
    for (int index = 0; index < tabCount; ++index) {
        QWidget *screen = tabScreen(index);
        if (screen && screen->property("plainTab").toBool())
            screen->findChild<AppBar *>()->setTitle(labels[index]);
    }
    handTextsToTunnel();
}

void MainScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

void MainScreen::placeStatusBar()
{
    if (!m_statusBar || !m_tabArea)
        return;
    // Over the other tabs, and only while it has something to show: an empty bar would sit on
    // top of the tab and take its clicks.
    m_statusBar->setAllowed(m_selected != connectTab);
    m_statusBar->setGeometry(0, 0, m_tabArea->width(), m_statusBar->sizeHint().height());
    m_statusBar->raise();
}

void MainScreen::refreshBadge()
{
    if (NavigationView *nav = navigation())
        nav->setBadgeCount(accountTab, m_scope.support().unreadCount());
}

QCoro::Task<void> MainScreen::selectTab(int index)
{
    if (index < 0 || index >= tabCount)
        co_return;
    QPointer<MainScreen> self(this);
    m_selected = index;
    if (NavigationView *nav = navigation())
        nav->setSelectedIndex(index);
    placeStatusBar();
    if (m_pages) {
        QPointer<PageView> pages = m_pages;
        co_await pages->animateToPage(index);
        co_return; // the page view reports the page, which arrives there
    }
    showWideTab(index);
    if (self)
        arrive(index);
}

void MainScreen::showWideTab(int index)
{
    if (!m_tabArea || m_wideTabs.size() != tabCount)
        return;
    QWidget *shown = m_wideTabs.at(index);
    // The connect tab and the last other one are kept; a third goes. Kept hidden, every tab
    // would still be styled and laid out again at each theme or language change, and torn down
    // with the screen. The old screen may have asked for the change from inside its own event:
    // it is hidden now and deleted on a later turn, after the new tab's first frame and the rest
    // of its build, since tearing a tab down takes about as long as building one.
    for (int other = 0; other < tabCount; ++other) {
        QPointer<QWidget> &tab = m_wideTabs[other];
        if (!tab || other == index)
            continue;
        tab->hide();
        if (index != connectTab && other != connectTab) {
            m_tabArea->layout()->removeWidget(tab);
            StagedBuild::once({[gone = QPointer<QWidget>(tab)] {
                                  if (gone)
                                      gone->deleteLater();
                              }},
                              this);
            tab = nullptr;
        }
    }
    if (!shown) {
        shown = buildTab(index, m_tabArea);
        m_wideTabs[index] = shown;
        m_tabArea->layout()->addWidget(shown);
    } else {
        shown->show();
    }
    setFocusProxy(shown);
    placeStatusBar();
    orderFocus();
}

void MainScreen::onPageChanged(int index)
{
    // The page may have been built for the slide, after the bar.
    orderFocus();
    m_selected = index;
    if (NavigationView *nav = navigation())
        nav->setSelectedIndex(index);
    placeStatusBar();
    arrive(index);
}

void MainScreen::arrive(int index)
{
    if (index == accountTab)
        startDetached(m_scope.support().refresh(), QStringLiteral("[main_screen] unread count"));
    emit arrived(index);
}

void MainScreen::openRoutes()
{
    m_routesSegment = 0;
    // A kept routes tab may be on another segment.
    if (QWidget *routes = tabScreen(routesTab))
        routes->setProperty("segment", m_routesSegment);
    startDetached(selectTab(routesTab), QStringLiteral("[main_screen] open routes"));
}

void MainScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool wide = isWideLayout(size());
    if (wide != m_wide) {
        m_wide = wide;
        build();
    }
}
