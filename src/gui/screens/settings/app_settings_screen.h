#pragma once

#include "screens/settings/settings_tile.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>

class AppScope;
class Card;
class CheckUpdatesTile;
class Label;
class ListTile;
class NetworkSettingsSection;
class SectionHeader;
class ThemeProvider;
class LocaleProvider;
class TunnelProvider;
class QVBoxLayout;

// The settings tab: every setting of the client that is not an account matter, in one
// scrolling list of cards. It keeps no state: each row shows its holder and follows its
// changes, and every control stays usable whatever the tunnel does. It is built over its first
// turns, from the top down (StagedBuild): the rows below the first frame are null until then.
class AppSettingsScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppSettingsScreen)

public:
    // `onReplayTour` brings the main screen to the tab the guided tour starts on.
    AppSettingsScreen(AppScope &scope, std::function<QCoro::Task<void>()> onReplayTour,
                      QWidget *parent = nullptr);

    QCoro::Task<void> _showThemePicker(ThemeProvider &theme);
    QCoro::Task<void> _showLanguagePicker(LocaleProvider &locale);
    QCoro::Task<void> _showFingerprintPicker(TunnelProvider &tunnel);
    QCoro::Task<void> _replayTour();
    QCoro::Task<void> openSecurity();
    QCoro::Task<void> openLogs();
    QCoro::Task<void> openSpeedTest();
    QCoro::Task<void> openUsage();
    QCoro::Task<void> openLicenses();

    SettingsTile *tile(const QString &name) const;
    NetworkSettingsSection *network() const { return m_network; }
    CheckUpdatesTile *updatesTile() const { return m_updates; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void section(const QString &name, bool captioned = true);
    Card *card(const QString &name);
    SettingsTile *addTile(Card *card, SettingsTile::Kind kind, const QString &name,
                          const QString &icon);
    void buildConnection();
    void buildSecurity();
    void buildNetwork();
    void buildAppearanceAndAdvanced();
    void buildDiagnosticsAndTour();
    void buildAbout();
    void orderTabs();
    void retranslate();
    void refreshTunnel();
    void refreshLock();
    void refreshTheme();
    void refreshLocale();
    // Pushes `page` onto the window's page stack; completes when it leaves.
    QCoro::Task<void> pushPage(QWidget *page);

    AppScope &m_scope;
    std::function<QCoro::Task<void>()> m_onReplayTour;
    QVBoxLayout *m_column = nullptr;
    Label *m_title = nullptr;
    QList<SectionHeader *> m_headers;
    QList<SettingsTile *> m_tiles;
    NetworkSettingsSection *m_network = nullptr;
    CheckUpdatesTile *m_updates = nullptr;
    ListTile *m_version = nullptr;
    Label *m_versionValue = nullptr;
};
