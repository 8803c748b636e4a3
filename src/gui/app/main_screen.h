#pragma once

#include "app/shell_screens.h"
#include "banners/connection_status_bar.h"
#include "widgets/navigation_bar.h"
#include "widgets/navigation_rail.h"
#include "widgets/page_view.h"
#include "widgets/snack_bar_host.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class AppScope;

// The signed-in, unlocked application: four tabs (connect, routes, account, settings) with a
// navigation rail on wide windows and a sliding page view over a bottom bar otherwise, the
// connection status bar laid over the other tabs, and the unread support count on the account
// tab. The selected tab survives a change between the two layouts. A tab is built the first time
// it is chosen; the narrow layout keeps every tab, the wide one the connect tab and the last other
// one. A kept tab follows its holders while hidden.
class MainScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainScreen)

public:
    enum Tab
    {
        connectTab = 0,
        routesTab = 1,
        accountTab = 2,
        settingsTab = 3
    };
    static constexpr int tabCount = 4;
    static constexpr int contentMaxWidth = 860;

    // When the selected tab's screen is built: with the rest, or on buildSelectedTab() (for a
    // screen built over several turns).
    enum class SelectedTab
    {
        now,
        later
    };

    MainScreen(AppScope &scope, ShellScreens screens = ShellScreens::standard(),
               QWidget *parent = nullptr, SelectedTab selectedTab = SelectedTab::now);
    ~MainScreen() override;

    int selectedTab() const { return m_selected; }
    int routesSegment() const { return m_routesSegment; }
    bool wide() const { return m_wide; }
    // Selects the tab; completes once it is shown (after the slide in the narrow layout).
    QCoro::Task<void> selectTab(int index);
    // Builds the selected tab's screen when it was left for later.
    void buildSelectedTab();
    // The connect screen's way to the routes tab, on its locations segment.
    void openRoutes();

    NavigationView *navigation() const;
    NavigationRail *rail() const { return m_rail; }
    NavigationBar *bottomBar() const { return m_bar; }
    PageView *pageView() const { return m_pages; }
    ConnectionStatusBar *statusBar() const { return m_statusBar; }
    // The screen of `index` when it is built now.
    QWidget *tabScreen(int index) const;

signals:
    // A tab was arrived at (shown as the selected one).
    void arrived(int index);

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void retranslate();
    // Tab follows the reading order: the rail before the tab, or the tab before the bottom bar.
    void orderFocus();
    // The tab's screen, built inside `parent`.
    QWidget *buildTab(int index, QWidget *parent);
    // Wide: shows the kept screen of `index`, building it when it is not kept.
    void showWideTab(int index);
    void arrive(int index);
    void onPageChanged(int index);
    void refreshBadge();
    void placeStatusBar();
    void handTextsToTunnel();
    // Keeps the window's transient messages above the bottom bar while there is one.
    void updateSnackBarInset();

    AppScope &m_scope;
    ShellScreens m_screens;
    int m_selected = connectTab;
    int m_routesSegment = 0;
    bool m_wide = false;
    bool m_built = false;
    bool m_selectedTabLater = false;

    QPointer<QWidget> m_layoutRoot;
    QPointer<QWidget> m_tabArea;
    QPointer<NavigationRail> m_rail;
    QPointer<NavigationBar> m_bar;
    QPointer<PageView> m_pages;
    // The wide layout's kept tabs by index.
    QList<QPointer<QWidget>> m_wideTabs;
    QPointer<ConnectionStatusBar> m_statusBar;
    QPointer<SnackBarHost> m_snackBars;
};
