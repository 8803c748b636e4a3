/*
 * Builds the settings tab as a scrolling column of cards and keeps its rows in step with the
 * providers. The first card is built in the constructor and the others in stages; rows made by
 * addTile are found again by object name, and a row not built yet is skipped. A switch calls the
 * tunnel provider, whose changed signal comes back through refreshTunnel to set the rows. Links
 * start coroutines that open a sheet, a page or a dialog, and what these use after waiting is held
 * by a guarded pointer.
 */
#include "screens/settings/app_settings_screen.h"

#include "app/app_scope.h"
#include "appearance/locale_provider.h"
#include "appearance/theme_provider.h"
#include "l10n/app_localizations.h"
#include "lock/lock_provider.h"
#include "net/user_agent.h"
#include "onboarding/onboarding_provider.h"
#include "routing/split_tunnel_provider.h"
#include "screens/logs/log_screen.h"
#include "screens/settings/check_updates_tile.h"
#include "screens/settings/choice_sheet.h"
#include "screens/settings/licenses_dialog.h"
#include "screens/settings/network_settings_section.h"
#include "screens/settings/security_settings_screen.h"
#include "screens/settings/settings_section_header.h"
#include "screens/settings/settings_tile.h"
#include "screens/speedtest/speed_test_screen.h"
#include "screens/stats/stats_screen.h"
#include "settings/app_version.h"
#include "settings/fingerprint_overrides.h"
#include "theme/theme.h"
#include "tunnel/tunnel_provider.h"
#include "util/async.h"
#include "widgets/card.h"
#include "widgets/divider.h"
#include "widgets/keyboard_focus.h"
#include "widgets/label.h"
#include "widgets/list_tile.h"
#include "widgets/locale_flag.h"
#include "widgets/navigator.h"
#include "widgets/staged_build.h"
#include "widgets/switch.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// A settings list reads best at the width of a column, also in a wide window.
constexpr int kColumnWidth = 640;
constexpr int kFlagSize = 28;

// The theme sheet lists its rows in this order and answers with a row index, which is looked up
// here again. Index 2, for example, is dark.
const QList<ThemeMode> kThemeModes{ThemeMode::system, ThemeMode::light, ThemeMode::dark};

QString themeLabel(const AppLocalizations &texts, ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::system:
        return texts.themeAuto();
    case ThemeMode::light:
        return texts.themeLight();
    case ThemeMode::dark:
        return texts.themeDark();
    }
    // Reached only for a value outside the enum. The switch has no default, so a compiler can warn
    // when a mode is added without a label.
    return {};
}

QString fingerprintLabel(const AppLocalizations &texts, const QString &value)
{
    // An empty value means that no override is set. Other values are names and are shown
    // untranslated.
    return value.isEmpty() ? texts.fingerprintOverrideAuto() : value;
}

// The card joins the column before it is returned, so tiles added to it are built under their
// final parent. With no side margins and no spacing, rows and dividers span the card and touch
// each other.
Card *newCard(QVBoxLayout *column, const QString &name)
{
    auto *card = new Card;
    card->setObjectName(name);
    card->body()->setContentsMargins(0, Theme::current().spacing.xs, 0,
                                     Theme::current().spacing.xs);
    card->body()->setSpacing(0);
    column->addWidget(card);
    return card;
}
} // namespace

AppSettingsScreen::AppSettingsScreen(AppScope &scope,
                                     std::function<QCoro::Task<void>()> onReplayTour,
                                     QWidget *parent)
    : QWidget(parent)
    , m_scope(scope)
    , m_onReplayTour(std::move(onReplayTour))
{
    const Theme &theme = Theme::current();
    setObjectName(QStringLiteral("settings_tab"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    // The scroll area and its column are placed before anything is built in them: placed
    // afterwards, all of it would be styled again under its new parent.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("settings_scroll"));
    // No Tab stop of its own: it scrolls to the row that takes the focus.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto *canvas = new QWidget;
    auto *centre = new QHBoxLayout(canvas);
    centre->setContentsMargins(0, 0, 0, 0);
    auto *list = new QWidget;
    list->setMaximumWidth(kColumnWidth);
    centre->addStretch(1);
    // The large stretch gives the list nearly all the width until it reaches its maximum; the two
    // side stretches then share the rest. A canvas 1000 wide leaves 180 on each side of the 640
    // column.
    centre->addWidget(list, 1000);
    centre->addStretch(1);
    m_column = new QVBoxLayout(list);
    m_column->setContentsMargins(theme.spacing.lg, theme.spacing.lg, theme.spacing.lg,
                                 theme.spacing.xxl);
    m_column->setSpacing(0);
    scroll->setWidget(canvas);

    m_title = new Label(QString(), Label::Style::headlineSmall);
    m_title->setObjectName(QStringLiteral("settings_title"));
    // Starts from the label's own font, so only the weight changes and the size of the headline
    // stays.
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_column->addWidget(m_title);

    // Connected before most rows exist. That works because the refresh methods look up their tile
    // and do nothing when it is not there.
    connect(&scope.tunnel(), &TunnelProvider::changed, this, &AppSettingsScreen::refreshTunnel);
    connect(&scope.lock(), &LockProvider::changed, this, &AppSettingsScreen::refreshLock);
    connect(&scope.theme(), &ThemeProvider::changed, this, &AppSettingsScreen::refreshTheme);
    connect(&scope.locale(), &LocaleProvider::changed, this, &AppSettingsScreen::refreshLocale);
    // The first card comes now, the rest a card or two a turn.
    buildConnection();
    retranslate();
    // Wraps a build method so that its rows get their texts and current values in the same turn.
    // The build methods themselves create rows without titles.
    const auto stage = [this](void (AppSettingsScreen::*build)()) {
        return [this, build] {
            (this->*build)();
            retranslate();
        };
    };
    // The order of the stages is the order on the screen, since each one appends to the end of
    // m_column. The captions in retranslate depend on it too.
    new StagedBuild({stage(&AppSettingsScreen::buildSecurity),
                     stage(&AppSettingsScreen::buildNetwork),
                     stage(&AppSettingsScreen::buildAppearanceAndAdvanced),
                     stage(&AppSettingsScreen::buildDiagnosticsAndTour),
                     [this] {
                         buildAbout();
                         retranslate();
                         // Comes last because it needs the rows of all stages, and uses m_network
                         // and m_updates without a null check.
                         orderTabs();
                     }},
                    this);
}

// A caption is not set here: the header joins m_headers, and retranslate pairs it with a text by
// position. A section without a caption adds only the gap and takes no position.
void AppSettingsScreen::section(const QString &name, bool captioned)
{
    const Theme &theme = Theme::current();
    m_column->addSpacing(theme.spacing.xl);
    if (captioned) {
        auto *header = new SettingsSectionHeader(QString());
        header->setObjectName(name + QStringLiteral("_header"));
        m_headers.append(header);
        m_column->addWidget(header);
        m_column->addSpacing(theme.spacing.sm);
    }
}

Card *AppSettingsScreen::card(const QString &name)
{
    return newCard(m_column, name);
}

// Creates a row, puts it in the card and registers it in m_tiles. Rows left out of that list are
// not found by tile(), and orderTabs must place them by hand. The order of the calls is also the
// Tab order.
SettingsTile *AppSettingsScreen::addTile(Card *card, SettingsTile::Kind kind, const QString &name,
                                         const QString &icon)
{
    // A divider goes between rows, not above the first. In the about card the version, a divider
    // and the update row are already there, so the count is 3 and the log row gets a line above
    // it.
    if (card->body()->count() > 0)
        card->body()->addWidget(new Divider);
    // Built in its card, so that its parts are styled once.
    auto *tile = new SettingsTile(kind, name, icon, card);
    card->body()->addWidget(tile);
    m_tiles.append(tile);
    return tile;
}

void AppSettingsScreen::buildConnection()
{
    using Kind = SettingsTile::Kind;
    // The handlers below hold a reference to the provider itself, so it must outlive the
    // connections. These end with the screen, which is their context object.
    TunnelProvider &tunnel = m_scope.tunnel();
    section(QStringLiteral("settings_connection"));
    Card *connection = card(QStringLiteral("settings_connection_card"));
    SettingsTile *vpnMode = addTile(connection, Kind::toggle, QStringLiteral("settings_vpn_mode"),
                                    QStringLiteral("route"));
    SettingsTile *autoConnect = addTile(
        connection, Kind::toggle, QStringLiteral("settings_auto_connect"), QStringLiteral("flash"));
    SettingsTile *autostart = addTile(
        connection, Kind::toggle, QStringLiteral("settings_autostart"), QStringLiteral("power"));
    connect(vpnMode, &SettingsTile::toggled, this,
            [&tunnel](bool on) { tunnel.setDesktopVpnEnabled(on); });
    // The setter returns a task. startDetached runs it without making the click wait, and the
    // string names the operation.
    connect(autoConnect, &SettingsTile::toggled, this, [&tunnel](bool on) {
        startDetached(tunnel.setAutoConnect(on), QStringLiteral("auto-connect"));
    });
    connect(autostart, &SettingsTile::toggled, this, [&tunnel](bool on) {
        startDetached(tunnel.setAutostart(on), QStringLiteral("start with the system"));
    });
    // The window's first focus on this tab: the first setting.
    setFocusProxy(vpnMode->toggle());
}

void AppSettingsScreen::buildSecurity()
{
    using Kind = SettingsTile::Kind;
    TunnelProvider &tunnel = m_scope.tunnel();
    section(QStringLiteral("settings_security"));
    Card *security = card(QStringLiteral("settings_security_card"));
    SettingsTile *killSwitch = addTile(
        security, Kind::toggle, QStringLiteral("settings_kill_switch"), QStringLiteral("shield"));
    SettingsTile *systemKill =
        addTile(security, Kind::toggle, QStringLiteral("settings_system_kill_switch"),
                QStringLiteral("shield_off"));
    // A link, not a switch: the lock is set up on a page of its own. refreshLock fills in its
    // title and says whether a PIN is set.
    SettingsTile *appLock =
        addTile(security, Kind::link, QStringLiteral("settings_app_lock"), QStringLiteral("lock"));

    connect(killSwitch, &SettingsTile::toggled, this, [&tunnel](bool on) {
        startDetached(tunnel.setKillSwitch(on), QStringLiteral("kill switch"));
    });
    connect(systemKill, &SettingsTile::toggled, this, [&tunnel](bool on) {
        startDetached(tunnel.setSystemKillSwitch(on), QStringLiteral("system kill switch"));
    });
    connect(appLock, &SettingsTile::activated, this,
            [this] { startDetached(openSecurity(), QStringLiteral("security settings")); });
}

void AppSettingsScreen::buildNetwork()
{
    section(QStringLiteral("settings_network"));
    // Given the column's widget as parent right away, so that it is not styled again on being
    // added. Its rows are not in m_tiles, so retranslate does not reach them and orderTabs fetches
    // them by name.
    m_network = new NetworkSettingsSection(m_scope.tunnel(), m_column->parentWidget());
    m_column->addWidget(m_network);
}

void AppSettingsScreen::buildAppearanceAndAdvanced()
{
    using Kind = SettingsTile::Kind;
    section(QStringLiteral("settings_appearance"));
    Card *appearance = card(QStringLiteral("settings_appearance_card"));
    SettingsTile *themeRow = addTile(appearance, Kind::link, QStringLiteral("settings_theme"),
                                     QStringLiteral("visibility"));
    SettingsTile *languageRow = addTile(appearance, Kind::link, QStringLiteral("settings_language"),
                                        QStringLiteral("globe"));

    section(QStringLiteral("settings_advanced"));
    Card *advanced = card(QStringLiteral("settings_advanced_card"));
    // retranslate sets no text on this row directly; refreshTunnel does, because the subtitle is
    // the current override.
    SettingsTile *fingerprint =
        addTile(advanced, Kind::link, QStringLiteral("settings_fingerprint"),
                QStringLiteral("fingerprint"));

    // The rows hold no list of choices. The picker reads the provider when the row is activated,
    // so the sheet marks the value in force at that moment.
    connect(themeRow, &SettingsTile::activated, this, [this] {
        startDetached(_showThemePicker(m_scope.theme()), QStringLiteral("theme picker"));
    });
    connect(languageRow, &SettingsTile::activated, this, [this] {
        startDetached(_showLanguagePicker(m_scope.locale()), QStringLiteral("language picker"));
    });
    connect(fingerprint, &SettingsTile::activated, this, [this] {
        startDetached(_showFingerprintPicker(m_scope.tunnel()),
                      QStringLiteral("fingerprint picker"));
    });
}

void AppSettingsScreen::buildDiagnosticsAndTour()
{
    using Kind = SettingsTile::Kind;
    section(QStringLiteral("settings_diagnostics"));
    Card *diagnostics = card(QStringLiteral("settings_diagnostics_card"));
    SettingsTile *speedTest = addTile(
        diagnostics, Kind::link, QStringLiteral("settings_speed_test"), QStringLiteral("rocket"));
    SettingsTile *usage = addTile(diagnostics, Kind::link, QStringLiteral("settings_usage"),
                                  QStringLiteral("bar_chart"));

    // No caption here. A header would take the seventh place in m_headers and receive the caption
    // meant for the about section.
    section(QStringLiteral("settings_tour"), false);
    Card *tour = card(QStringLiteral("settings_tour_card"));
    SettingsTile *replay =
        addTile(tour, Kind::link, QStringLiteral("settings_replay_tour"), QStringLiteral("replay"));
    connect(speedTest, &SettingsTile::activated, this,
            [this] { startDetached(openSpeedTest(), QStringLiteral("speed test")); });
    connect(usage, &SettingsTile::activated, this,
            [this] { startDetached(openUsage(), QStringLiteral("usage")); });
    connect(replay, &SettingsTile::activated, this,
            [this] { startDetached(_replayTour(), QStringLiteral("tour replay")); });
}

void AppSettingsScreen::buildAbout()
{
    using Kind = SettingsTile::Kind;
    section(QStringLiteral("settings_about"));
    Card *about = card(QStringLiteral("settings_about_card"));
    // A plain ListTile has nothing to activate and is not in m_tiles. retranslate therefore fills
    // it through m_version, after testing that it exists.
    m_version = new ListTile(QString(), QString(), QStringLiteral("info"));
    m_versionValue = new Label(QString(), Label::Style::bodyMedium, Label::Tone::muted);
    m_version->setObjectName(QStringLiteral("settings_version"));
    m_versionValue->setObjectName(QStringLiteral("settings_version_value"));
    // A version reads left to right in every language.
    m_versionValue->setLayoutDirection(Qt::LeftToRight);
    m_version->setTrailing(m_versionValue);
    about->body()->addWidget(m_version);
    // Added by hand, as addTile puts dividers only above the rows it makes itself.
    about->body()->addWidget(new Divider);
    m_updates = new CheckUpdatesTile(m_scope.updates(), m_scope.account(), m_scope.links());
    about->body()->addWidget(m_updates);
    SettingsTile *logs =
        addTile(about, Kind::link, QStringLiteral("settings_logs"), QStringLiteral("receipt"));
    SettingsTile *licenses =
        addTile(about, Kind::link, QStringLiteral("settings_licenses"), QStringLiteral("award"));
    // Takes up spare height in a tall window, so the cards stay together at the top.
    m_column->addStretch(1);

    connect(logs, &SettingsTile::activated, this,
            [this] { startDetached(openLogs(), QStringLiteral("log viewer")); });
    connect(licenses, &SettingsTile::activated, this,
            [this] { startDetached(openLicenses(), QStringLiteral("licences")); });
}

void AppSettingsScreen::orderTabs()
{
    // Tab follows the reading order, each help button before its row's own control.
    QList<QWidget *> parts;
    for (SettingsTile *tile : std::as_const(m_tiles)) {
        parts.append(tile->focusStops());
        // The app lock is the last row of the security card, and the network section follows it on
        // the screen. Its two rows are inserted here, giving app lock, DNS, IPv6, theme.
        if (tile->objectName() == u"settings_app_lock") {
            parts.append(m_network->dnsTile()->focusStops());
            parts.append(m_network->ipv6Tile()->focusStops());
        }
        // The update row comes after the tour card and before the logs, so it is placed right
        // behind the last row of the tour card.
        if (tile->objectName() == u"settings_replay_tour")
            parts.append(m_updates);
    }
    ::orderFocus(parts);
}

// Searches by object name and gives nullptr for a row that is not built yet, which callers must
// test. A misspelt name gives the same result, so a renamed row has to be renamed in the refresh
// methods and in orderTabs as well.
SettingsTile *AppSettingsScreen::tile(const QString &name) const
{
    for (SettingsTile *tile : m_tiles) {
        if (tile->objectName() == name)
            return tile;
    }
    return nullptr;
}

void AppSettingsScreen::retranslate()
{
    // The sections further down may not be built yet.
    const auto texts = AppLocalizations::current();
    m_title->setText(texts->settings());
    // Listed in the order in which section() makes the headers. A new captioned section needs its
    // text at the same position, or the captions after it move to the wrong cards.
    const QStringList captions{texts->connection(), texts->security(), texts->network(),
                               texts->appearance(), texts->advanced(), texts->diagnostics(),
                               texts->about()};
    // Bounded by both lists, because the headers arrive in stages: after the first card there is
    // one header, and only the connection caption is used.
    for (qsizetype i = 0; i < m_headers.size() && i < captions.size(); ++i)
        m_headers.at(i)->setText(captions.at(i));
    if (SettingsTile *t = tile(QStringLiteral("settings_vpn_mode")))
        t->setTexts(texts->vpnMode(), texts->vpnModeDesc(), texts->helpVpnModeBody(),
                    texts->helpVpnModeWhen());
    if (SettingsTile *t = tile(QStringLiteral("settings_auto_connect")))
        t->setTexts(texts->autoConnect(), texts->autoConnectDesc(), texts->helpAutoConnectBody(),
                    texts->helpAutoConnectWhen());
    if (SettingsTile *t = tile(QStringLiteral("settings_autostart")))
        t->setTexts(texts->autostart(), texts->autostartDesc(), texts->helpAutostartBody(),
                    texts->helpAutostartWhen());
    if (SettingsTile *t = tile(QStringLiteral("settings_kill_switch")))
        t->setTexts(texts->killSwitch(), texts->killSwitchDesc(), texts->helpKillSwitchBody(),
                    texts->helpKillSwitchWhen());
    if (SettingsTile *t = tile(QStringLiteral("settings_system_kill_switch")))
        t->setTexts(texts->systemKillSwitch(), texts->systemKillSwitchDesc(),
                    texts->helpSystemKillSwitchBody(), texts->helpSystemKillSwitchWhen());
    // The second text is empty because this row shows its current mode through setValue, in
    // refreshTheme below. The language row works the same way with refreshLocale.
    if (SettingsTile *t = tile(QStringLiteral("settings_theme")))
        t->setTexts(texts->theme(), QString());
    if (SettingsTile *t = tile(QStringLiteral("settings_language")))
        t->setTexts(texts->language(), QString());
    if (SettingsTile *t = tile(QStringLiteral("settings_speed_test")))
        t->setTexts(texts->speedTest(), texts->speedTestDesc());
    if (SettingsTile *t = tile(QStringLiteral("settings_usage")))
        t->setTexts(texts->statsTitle(), QString());
    if (SettingsTile *t = tile(QStringLiteral("settings_replay_tour")))
        t->setTexts(texts->onboardingReplayTitle(), texts->onboardingReplaySubtitle());
    if (SettingsTile *t = tile(QStringLiteral("settings_logs")))
        t->setTexts(texts->logs(), texts->logsDesc());
    if (SettingsTile *t = tile(QStringLiteral("settings_licenses")))
        t->setTexts(texts->licenses(), QString());
    if (m_version) {
        m_version->setTitle(texts->version());
        // The version is taken out of the user agent string, so this row shows the same one that
        // the string carries.
        const QString version = AppVersion::fromUserAgent(UserAgent::value());
        m_versionValue->setText(version);
        // The number sits in a separate label, so it is repeated as the description of the row for
        // assistive tools.
        m_version->setAccessibleDescription(version);
    }
    // Needed after a language change as well: the theme label, the lock status and the fingerprint
    // row all contain translated text. The last two get their titles only here.
    refreshTunnel();
    refreshLock();
    refreshTheme();
    refreshLocale();
}

// Copies the provider's state to the rows, so a switch ends up at what the provider holds and not
// at what was clicked. Runs on each changed signal and at the end of retranslate.
void AppSettingsScreen::refreshTunnel()
{
    const auto texts = AppLocalizations::current();
    const TunnelProvider &tunnel = m_scope.tunnel();
    if (SettingsTile *t = tile(QStringLiteral("settings_vpn_mode")))
        t->setChecked(tunnel.desktopVpnEnabled());
    if (SettingsTile *t = tile(QStringLiteral("settings_auto_connect")))
        t->setChecked(tunnel.autoConnect());
    if (SettingsTile *t = tile(QStringLiteral("settings_autostart")))
        t->setChecked(tunnel.autostart());
    if (SettingsTile *t = tile(QStringLiteral("settings_kill_switch")))
        t->setChecked(tunnel.killSwitch());
    if (SettingsTile *t = tile(QStringLiteral("settings_system_kill_switch")))
        t->setChecked(tunnel.systemKillSwitch());
    if (SettingsTile *t = tile(QStringLiteral("settings_fingerprint")))
        t->setTexts(texts->fingerprintOverride(),
                    fingerprintLabel(*texts, tunnel.tlsFingerprintOverride()),
                    texts->helpTlsFingerprintBody(), texts->helpTlsFingerprintWhen());
}

void AppSettingsScreen::refreshLock()
{
    const auto texts = AppLocalizations::current();
    if (SettingsTile *t = tile(QStringLiteral("settings_app_lock")))
        t->setTexts(texts->lockAppLock(),
                    m_scope.lock().hasPin() ? texts->lockAppLockOn() : texts->lockAppLockDesc(),
                    texts->helpAppLockBody(), texts->helpAppLockWhen());
}

void AppSettingsScreen::refreshTheme()
{
    if (SettingsTile *t = tile(QStringLiteral("settings_theme")))
        t->setValue(themeLabel(*AppLocalizations::current(), m_scope.theme().mode()));
}

void AppSettingsScreen::refreshLocale()
{
    if (SettingsTile *t = tile(QStringLiteral("settings_language")))
        t->setValue(m_scope.locale().currentDisplayName());
}

void AppSettingsScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

// Offers the modes in a sheet and stores the chosen one. After the wait it uses only the guarded
// provider and the constant list, not the screen, which may be gone by then.
QCoro::Task<void> AppSettingsScreen::_showThemePicker(ThemeProvider &theme)
{
    const auto texts = AppLocalizations::current();
    QList<ChoiceRow> rows;
    for (ThemeMode mode : kThemeModes)
        rows.append({themeLabel(*texts, mode),
                     QStringLiteral("theme_") + ThemeProvider::modeName(mode),
                     mode == theme.mode(),
                     QString(),
                     {}});
    QWidget *content = ChoiceSheet::content(QStringLiteral("theme_sheet"), texts->theme(), rows);
    // The sheet can stay open for any length of time. The guarded pointer turns null if the
    // provider is destroyed meanwhile, where the reference would dangle.
    QPointer<ThemeProvider> holder(&theme);
    auto opened = ChoiceSheet::open(this, content);
    const std::optional<int> chosen = co_await std::move(opened);
    // Closing the sheet without a choice gives no index, and the mode stays as it is. The range
    // check keeps at() within the list.
    if (chosen && holder && *chosen >= 0 && *chosen < kThemeModes.size())
        startDetached(holder->setMode(kThemeModes.at(*chosen)), QStringLiteral("theme mode"));
}

QCoro::Task<void> AppSettingsScreen::_showLanguagePicker(LocaleProvider &locale)
{
    const auto texts = AppLocalizations::current();
    // No stored language means that the app follows the system, which marks the first row of the
    // sheet.
    const std::optional<QString> current = locale.locale();
    QList<ChoiceRow> rows;
    // "System" is the same word in every language.
    rows.append({LocaleProvider::displayName(std::nullopt),
                 QStringLiteral("language_system"),
                 !current,
                 QString(),
                 {}});
    const QStringList codes = LocaleProvider::supportedLanguages();
    // The stored locale is brought to its canonical code before the comparison, because the codes
    // of the rows are compared as plain strings.
    for (const QString &code : codes)
        rows.append({LocaleProvider::displayName(code), QStringLiteral("language_") + code,
                     current && LocaleProvider::canonicalLanguageCode(*current) == code, QString(),
                     [code] {
                         // The flag is made by a function that the sheet can call later, so the
                         // code is captured by value: the loop variable is gone by then.
                         return new LocaleFlag(code, kFlagSize);
                     }});
    QWidget *content =
        ChoiceSheet::content(QStringLiteral("language_sheet"), texts->language(), rows);
    QPointer<LocaleProvider> holder(&locale);
    auto opened = ChoiceSheet::open(this, content);
    const std::optional<int> chosen = co_await std::move(opened);
    // The system row comes before the codes, so an index equal to codes.size() is still valid.
    // Three codes give rows 0 to 3.
    if (!chosen || !holder || *chosen < 0 || *chosen > codes.size())
        co_return;
    // Row 0 clears the stored language. The others are shifted by one, so row 3 is codes.at(2).
    const std::optional<QString> language =
        *chosen == 0 ? std::nullopt : std::optional<QString>(codes.at(*chosen - 1));
    startDetached(holder->setLocale(language), QStringLiteral("language"));
}

QCoro::Task<void> AppSettingsScreen::_showFingerprintPicker(TunnelProvider &tunnel)
{
    const auto texts = AppLocalizations::current();
    // Read once: the mark stays where it was for as long as the sheet is open.
    const QString current = tunnel.tlsFingerprintOverride();
    const QStringList &values = FingerprintOverrides::all();
    QList<ChoiceRow> rows;
    for (const QString &value : values)
        rows.append(
            {fingerprintLabel(*texts, value),
             QStringLiteral("fingerprint_") + (value.isEmpty() ? QStringLiteral("auto") : value),
             value == current,
             QString(),
             {}});
    QWidget *content = ChoiceSheet::content(QStringLiteral("fingerprint_sheet"),
                                            texts->fingerprintOverrideTitle(), rows, this);
    QPointer<TunnelProvider> holder(&tunnel);
    auto opened = ChoiceSheet::open(this, content);
    const std::optional<int> chosen = co_await std::move(opened);
    // Here the rows match the values one to one, with no extra row in front, so an index equal to
    // the size is out of range, unlike in the language sheet.
    if (!chosen || !holder || *chosen < 0 || *chosen >= values.size())
        co_return;
    // "" removes the stored override.
    auto stored = holder->setTlsFingerprintOverride(values.at(*chosen));
    co_await std::move(stored);
}

QCoro::Task<void> AppSettingsScreen::_replayTour()
{
    QPointer<AppSettingsScreen> self(this);
    // Fetched before the wait, because m_scope is a member of this screen and cannot be read once
    // the screen is gone.
    OnboardingProvider *onboarding = &m_scope.onboarding();
    QPointer<OnboardingProvider> holder(onboarding);
    // The callback is optional. When set, it is awaited first, so the tour is replayed only after
    // the switch has finished.
    if (m_onReplayTour) {
        auto switched = m_onReplayTour();
        co_await std::move(switched);
    }
    // The settings tab may have gone with the switch; the holder outlives it.
    if (!holder)
        co_return;
    auto replayed = holder->replay();
    co_await std::move(replayed);
}

// Takes over the page: it goes to the navigator or is deleted here. Callers must not use the
// pointer afterwards.
QCoro::Task<void> AppSettingsScreen::pushPage(QWidget *page)
{
    Navigator *navigator = Navigator::of(this);
    // Without a navigator the callers have built the page with a null parent, so nothing else
    // would delete it.
    if (!navigator) {
        delete page;
        co_return;
    }
    auto pushed = navigator->push(page);
    co_await std::move(pushed);
}

// The pages are built inside the stack, so they are styled once instead of again when pushed.
QCoro::Task<void> AppSettingsScreen::openSecurity()
{
    return pushPage(new SecuritySettingsScreen(m_scope.lock(), Navigator::of(this)));
}

// Not a coroutine itself: it builds the page at once and hands on the task of pushPage, which
// startDetached then runs.
QCoro::Task<void> AppSettingsScreen::openLogs()
{
    return pushPage(new LogScreen(Navigator::of(this)));
}

QCoro::Task<void> AppSettingsScreen::openSpeedTest()
{
    return pushPage(
        new SpeedTestScreen(m_scope.tunnel(), m_scope.preferences(), {}, {}, Navigator::of(this)));
}

QCoro::Task<void> AppSettingsScreen::openUsage()
{
    return pushPage(new StatsScreen(m_scope.account(), Navigator::of(this)));
}

// Opens a dialog over this screen instead of pushing a page, and passes the same version that the
// version row shows.
QCoro::Task<void> AppSettingsScreen::openLicenses()
{
    return LicensesDialog::show(this, AppVersion::fromUserAgent(UserAgent::value()));
}
