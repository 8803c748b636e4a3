/*
 * Drives the settings screen the way a user would, by clicks on named rows, switches and sheets,
 * and checks each result in the holder, in the row's text and often in the stores. Most tests
 * build a fresh SettingsRig, wait for the tunnel holder to load, and only then show the screen;
 * the update tile is tested alone on an AppScopeRig with its own providers. Tests that prove
 * persistence drain pending work, restart the scope over the same stores and read again from the
 * new holders. Language and look are application-wide, so tests that switch them through
 * ScreenshotVariant put the default back at the end.
 */
#include "settings_rig.h"

#include "app/apply_language.h"
#include "appearance/locale_provider.h"
#include "appearance/theme_provider.h"
#include "l10n/app_localizations.h"
#include "lock/lock_provider.h"
#include "onboarding/onboarding_provider.h"
#include "screens/logs/log_screen.h"
#include "screens/settings/check_updates_tile.h"
#include "screens/settings/network_settings_section.h"
#include "screens/settings/security_settings_screen.h"
#include "screens/speedtest/speed_test_screen.h"
#include "screens/stats/stats_screen.h"
#include "updates/update_provider.h"
#include "util/async.h"
#include "widgets/helpful_title.h"
#include "widgets/icon_label.h"
#include "widgets/label.h"
#include "widgets/locale_flag.h"
#include "widgets/progress_indicator.h"
#include "widgets/text_field.h"

#include <QScrollArea>
#include <QScrollBar>

#include <functional>

namespace {
using Read = std::function<bool(const TunnelProvider &)>;

// Waits for the tunnel holder of a (re)started scope to have read its settings.
void awaitTunnelLoad(AppScopeRig &rig)
{
    // Needed again after each restartScope(), which builds a new scope whose tunnel holder has
    // read nothing yet.
    awaitTask(rig.scope().tunnel().loadConfig());
}
} // namespace
// Lets a reader function travel through the test table's columns. The macro has to stand outside
// any namespace.
Q_DECLARE_METATYPE(Read)

class TstAppSettingsScreen final : public QObject
{
    Q_OBJECT

private slots:
    // Some checks compare with literal English such as "System", so the language is fixed before
    // the first test.
    void initTestCase() { applyLanguage(u"en"_qs); }

    // Each switch moves its holder's setting at once and the setting is there after a restart.
    void switchesReachTheirHolderAndSurviveARestart_data()
    {
        // The object name without its suffix: "settings_ipv6" finds the switch
        // "settings_ipv6_switch".
        QTest::addColumn<QString>("name");
        // Takes the holder as an argument rather than capturing it, so the same reader works on
        // the holder before the restart and on the one after it.
        QTest::addColumn<Read>("read");
        QTest::newRow("VPN mode") << u"settings_vpn_mode"_qs << Read([](const TunnelProvider &t) {
            return t.desktopVpnEnabled();
        });
        QTest::newRow("auto-connect")
            << u"settings_auto_connect"_qs
            << Read([](const TunnelProvider &t) { return t.autoConnect(); });
        QTest::newRow("start with the system")
            << u"settings_autostart"_qs
            << Read([](const TunnelProvider &t) { return t.autostart(); });
        QTest::newRow("kill switch")
            << u"settings_kill_switch"_qs
            << Read([](const TunnelProvider &t) { return t.killSwitch(); });
        QTest::newRow("system kill switch")
            << u"settings_system_kill_switch"_qs
            << Read([](const TunnelProvider &t) { return t.systemKillSwitch(); });
        // This switch is on when IPv6 is off: checked goes with disableIPv6() being true.
        QTest::newRow("IPv6") << u"settings_ipv6"_qs
                              << Read([](const TunnelProvider &t) { return t.disableIPv6(); });
    }
    void switchesReachTheirHolderAndSurviveARestart()
    {
        QFETCH(QString, name);
        QFETCH(Read, read);
        SettingsRig rig;
        awaitTunnelLoad(rig);
        rig.showSettings();
        // The starting value is read, not assumed, so a row holds whichever default its setting
        // has.
        const bool before = read(rig.scope().tunnel());
        auto *toggle = rig.screen->findChild<Switch *>(name + u"_switch"_qs);
        QVERIFY(toggle);
        QCOMPARE(toggle->isChecked(), before);
        QTest::mouseClick(toggle, Qt::LeftButton);
        QCOMPARE(read(rig.scope().tunnel()), !before); // at once, before the write ends
        // The switch may follow its holder a little later, hence the retry here and the plain
        // comparison above.
        QTRY_COMPARE(toggle->isChecked(), !before);
        // The write has to end before the restart, since the new scope knows only what the stores
        // hold.
        rig.drain();

        // Replaces the scope and the navigator's root, so toggle and the old screen are not to be
        // used past this point.
        rig.restartScope();
        awaitTunnelLoad(rig);
        QCOMPARE(read(rig.scope().tunnel()), !before);
        rig.showSettings();
        // Looked up anew, as showSettings() has made another screen.
        QCOMPARE(rig.screen->findChild<Switch *>(name + u"_switch"_qs)->isChecked(), !before);
    }

    // Follows the IPv6 row through a whole connection: usable, locked with a hint while connected,
    // usable again after the disconnect.
    void ipv6IsLockedWhileTheTunnelRuns()
    {
        SettingsRig rig;
        // Has to come before the load, which is when the holder reads saved configurations;
        // connect() below needs one.
        rig.saveConfigs(1);
        awaitTunnelLoad(rig);
        TunnelProvider &tunnel = rig.scope().tunnel();
        QTRY_COMPARE(tunnel.configs().size(), 1);
        rig.showSettings();
        const auto texts = AppLocalizations::current();
        SettingsTile *ipv6 = rig.screen->network()->ipv6Tile();
        QVERIFY(ipv6->toggle()->isEnabled());
        QCOMPARE(ipv6->tile()->subtitleLabel()->text(), texts->disableIPv6Desc());

        awaitTask(tunnel.connect());
        QCOMPARE(tunnel.state(), TunnelState::connected);
        // The row learns of the connection from the holder, so the lock may show a moment after
        // the state has changed.
        QTRY_VERIFY(!ipv6->toggle()->isEnabled());
        QCOMPARE(ipv6->tile()->subtitleLabel()->text(), texts->disableIPv6LockedHint());
        // A click on the row does not change it either.
        QTest::mouseClick(ipv6->tile(), Qt::LeftButton);
        // The setting starts out as true here; a click that got through would have turned it to
        // false.
        QVERIFY(tunnel.disableIPv6());
        // The DNS row stays usable, and a change reaches the running tunnel.
        startDetached(rig.screen->network()->_showDnsPicker(), u"dns"_qs);
        // The picker was started detached so that the test can go on and tap the very sheet the
        // picker waits on.
        SettingsRig::tap(SettingsRig::sheet(), u"dns_preset_quad9"_qs);
        QTRY_COMPARE(tunnel.dnsUpstream(), u"9.9.9.9:53"_qs);
        QTRY_COMPARE(rig.core.state().value(u"dns_upstream"_qs).toString(), u"9.9.9.9:53"_qs);

        // Disconnecting must bring back both the switch and the ordinary description.
        awaitTask(tunnel.disconnect());
        QTRY_VERIFY(ipv6->toggle()->isEnabled());
        QCOMPARE(ipv6->tile()->subtitleLabel()->text(), texts->disableIPv6Desc());
    }

    // The DNS sheet: a preset row or a typed resolver; the card shows the result.
    void dnsSheet_data()
    {
        // An empty row sends the test down the typing path, where typed and byButton count; a
        // preset row ignores both.
        QTest::addColumn<QString>("row");   // a preset row, or "" for the custom field
        QTest::addColumn<QString>("typed"); // into the custom field
        QTest::addColumn<bool>("byButton"); // the check-mark button instead of Enter
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("preset") << u"dns_preset_google"_qs << QString() << false << u"8.8.8.8:53"_qs
                                << u"Google"_qs;
        QTest::newRow("typed preset address")
            << QString() << u"1.1.1.1"_qs << false << u"1.1.1.1:53"_qs << u"Cloudflare"_qs;
        // Port 53 is added for storing and left out of the card's text.
        QTest::newRow("own resolver")
            << QString() << u"10.1.2.3"_qs << true << u"10.1.2.3:53"_qs << u"10.1.2.3"_qs;
        // A port other than 53 is kept and also shown.
        QTest::newRow("other port") << QString() << u"10.1.2.3:5353"_qs << false
                                    << u"10.1.2.3:5353"_qs << u"10.1.2.3:5353"_qs;
        // The colons of a bare IPv6 address are not taken for a port, and no port is added: it is
        // stored and shown as typed.
        QTest::newRow("ipv6") << QString() << u"2606:4700::1111"_qs << false
                              << u"2606:4700::1111"_qs << u"2606:4700::1111"_qs;
        // Three spaces close the sheet like a valid entry, but the starting resolver stays.
        QTest::newRow("blank changes nothing")
            << QString() << u"   "_qs << true << u"1.1.1.1:53"_qs << u"Cloudflare"_qs;
    }
    void dnsSheet()
    {
        QFETCH(QString, row);
        QFETCH(QString, typed);
        QFETCH(bool, byButton);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        SettingsRig rig;
        awaitTunnelLoad(rig);
        rig.showSettings();
        TunnelProvider &tunnel = rig.scope().tunnel();
        // Every row starts from this default, and the blank row expects to find it unchanged at
        // the end.
        QCOMPARE(tunnel.dnsUpstream(), u"1.1.1.1:53"_qs);
        SettingsRig::tap(rig.screen, u"settings_dns_tile"_qs);
        BottomSheet *sheet = SettingsRig::sheet();
        QVERIFY(sheet);
        // The current preset is the checked row; the custom field starts empty.
        QCOMPARE(sheet->findChild<ListTile *>(u"dns_preset_cloudflare"_qs)->titleLabel()->tone(),
                 Label::Tone::primary);
        auto *field = sheet->findChild<TextField *>(u"dns_custom_field"_qs);
        QVERIFY(field && field->text().isEmpty());
        // The sheet may be deleted once it has closed; the guarded pointer then turns null instead
        // of dangling.
        QPointer<BottomSheet> open(sheet);
        if (!row.isEmpty()) {
            SettingsRig::tap(sheet, row);
        } else {
            field->setFocus();
            QTest::keyClicks(field, typed);
            if (byButton)
                QTest::mouseClick(sheet->findChild<QAbstractButton *>(u"dns_custom_apply"_qs),
                                  Qt::LeftButton);
            else
                QTest::keyClick(field, Qt::Key_Return);
        }
        // Either a deleted sheet or one still sliding away counts as closed.
        QTRY_VERIFY(!open || open->isClosing());
        QTRY_COMPARE(tunnel.dnsUpstream(), stored);
        QCOMPARE(rig.screen->network()->dnsTile()->valueLabel()->text(), shown);
        rig.drain();
        QCOMPARE(rig.prefs.string(u"dns_upstream"_qs).value_or(u"1.1.1.1:53"_qs), stored);
    }

    // The fingerprint row names the override or Auto; Auto removes the stored override.
    void fingerprintPicker()
    {
        SettingsRig rig;
        awaitTunnelLoad(rig);
        rig.showSettings();
        TunnelProvider &tunnel = rig.scope().tunnel();
        SettingsTile *row = rig.tile(u"settings_fingerprint"_qs);
        // The screen is built once and stays up for both passes, so the second also shows that the
        // row's text follows a language change.
        for (const QString &language : {u"en"_qs, u"fa"_qs}) {
            Screenshots::settle();
            ScreenshotVariant{ThemeBrightness::light, language}.apply();
            // Fetched after the variant is applied, since the texts belong to the language in
            // force.
            const auto texts = AppLocalizations::current();
            // Holds in the second pass as well, because each pass ends by going back to Auto.
            QCOMPARE(row->tile()->subtitleLabel()->text(), texts->fingerprintOverrideAuto());
            SettingsRig::tap(rig.screen, u"settings_fingerprint_tile"_qs);
            BottomSheet *sheet = SettingsRig::sheet();
            QCOMPARE(sheet->findChild<ListTile *>(u"fingerprint_auto"_qs)->titleLabel()->tone(),
                     Label::Tone::primary);
            // The profile's identifier is shown as it is, in Persian too.
            QCOMPARE(
                sheet->findChild<ListTile *>(u"fingerprint_chrome_120"_qs)->titleLabel()->text(),
                u"chrome_120"_qs);
            SettingsRig::tap(sheet, u"fingerprint_chrome_120"_qs);
            QTRY_COMPARE(tunnel.tlsFingerprintOverride(), u"chrome_120"_qs);
            QTRY_COMPARE(row->tile()->subtitleLabel()->text(), u"chrome_120"_qs);
            rig.drain();
            // An override is written to the preferences; for Auto, below, the key must be gone
            // rather than hold an empty value.
            QVERIFY(rig.prefs.string(u"tls_fingerprint_override"_qs).has_value());

            SettingsRig::tap(rig.screen, u"settings_fingerprint_tile"_qs);
            sheet = SettingsRig::sheet();
            QCOMPARE(
                sheet->findChild<ListTile *>(u"fingerprint_chrome_120"_qs)->titleLabel()->tone(),
                Label::Tone::primary);
            SettingsRig::tap(sheet, u"fingerprint_auto"_qs);
            // The holder gives an empty string when no override is set.
            QTRY_COMPARE(tunnel.tlsFingerprintOverride(), QString());
            rig.drain();
            QVERIFY(!rig.prefs.string(u"tls_fingerprint_override"_qs).has_value());
        }
        // Puts the default look and language back for the tests that follow.
        ScreenshotVariant{}.apply();
    }

    // The language and theme chosen here change the holders, which the running client
    // follows, and are there after a restart.
    void languageAndThemePickers()
    {
        SettingsRig rig;
        awaitTunnelLoad(rig);
        rig.showSettings();
        LocaleProvider &locale = rig.scope().locale();
        ThemeProvider &theme = rig.scope().theme();
        // The theme holder loads on its own; waiting for the tunnel holder says nothing about it.
        QTRY_VERIFY(theme.loaded());
        SettingsTile *language = rig.tile(u"settings_language"_qs);
        SettingsTile *look = rig.tile(u"settings_theme"_qs);
        // No stored choice is shown as "System", and as the automatic theme in the row below.
        QCOMPARE(language->valueLabel()->text(), u"System"_qs);
        QCOMPARE(look->valueLabel()->text(), AppLocalizations::current()->themeAuto());

        SettingsRig::tap(rig.screen, u"settings_language_tile"_qs);
        BottomSheet *sheet = SettingsRig::sheet();
        QCOMPARE(sheet->findChild<ListTile *>(u"language_system"_qs)->titleLabel()->text(),
                 u"System"_qs);
        QVERIFY(sheet->findChild<LocaleFlag *>());
        SettingsRig::tap(sheet, u"language_ru"_qs);
        QTRY_COMPARE(locale.locale(), std::optional<QString>(u"ru"_qs));
        // The row names the language through displayName(), not by its code "ru".
        QTRY_COMPARE(language->valueLabel()->text(), LocaleProvider::displayName(u"ru"_qs));

        SettingsRig::tap(rig.screen, u"settings_theme_tile"_qs);
        SettingsRig::tap(SettingsRig::sheet(), u"theme_dark"_qs);
        QTRY_COMPARE(theme.mode(), ThemeMode::dark);
        // The texts are fetched again here because the language has just become Russian, and the
        // row is expected in that language.
        QTRY_COMPARE(look->valueLabel()->text(), AppLocalizations::current()->themeDark());
        rig.drain();

        rig.restartScope();
        // Retried, since the new scope's locale and theme holders read their stores in their own
        // time.
        QTRY_COMPARE(rig.scope().locale().locale(), std::optional<QString>(u"ru"_qs));
        QTRY_COMPARE(rig.scope().theme().mode(), ThemeMode::dark);

        // "System" forgets the choice.
        rig.showSettings();
        SettingsRig::tap(rig.screen, u"settings_language_tile"_qs);
        SettingsRig::tap(SettingsRig::sheet(), u"language_system"_qs);
        // No value at all, rather than some default language, is what stands for following the
        // system.
        QTRY_COMPARE(rig.scope().locale().locale(), std::nullopt);
        QTRY_COMPARE(rig.tile(u"settings_language"_qs)->valueLabel()->text(), u"System"_qs);
    }

    // Each link row opens its page; the app-lock row follows the lock holder.
    void rowsOpenTheirPages_data()
    {
        QTest::addColumn<QString>("row");
        // Table cells need plain values, so the expected page is given by its class name and
        // compared with the page's meta-object.
        QTest::addColumn<QString>("page");
        QTest::newRow("app lock") << u"settings_app_lock_tile"_qs
                                  << QString::fromLatin1(
                                         SecuritySettingsScreen::staticMetaObject.className());
        QTest::newRow("logs") << u"settings_logs_tile"_qs
                              << QString::fromLatin1(LogScreen::staticMetaObject.className());
        QTest::newRow("speed test")
            << u"settings_speed_test_tile"_qs
            << QString::fromLatin1(SpeedTestScreen::staticMetaObject.className());
        QTest::newRow("usage") << u"settings_usage_tile"_qs
                               << QString::fromLatin1(StatsScreen::staticMetaObject.className());
    }
    // Besides opening the page, checks that going back lands on the same settings screen, not on a
    // new one.
    void rowsOpenTheirPages()
    {
        QFETCH(QString, row);
        QFETCH(QString, page);
        SettingsRig rig;
        awaitTunnelLoad(rig);
        rig.showSettings();
        SettingsRig::tap(rig.screen, row);
        // Waits for the navigator to leave the settings screen before the new page's class is
        // read.
        QTRY_VERIFY(rig.navigator->currentPage() != rig.screen);
        QCOMPARE(QString::fromLatin1(rig.navigator->currentPage()->metaObject()->className()),
                 page);
        rig.navigator->pop();
        QTRY_COMPARE(rig.navigator->currentPage(), rig.screen);
    }

    // Sets the PIN on the holder directly, without touching the row, so the new subtitle can only
    // come from the row following the holder.
    void appLockRowFollowsThePin()
    {
        SettingsRig rig;
        awaitTunnelLoad(rig);
        rig.showSettings();
        const auto texts = AppLocalizations::current();
        SettingsTile *lock = rig.tile(u"settings_app_lock"_qs);
        QCOMPARE(lock->tile()->subtitleLabel()->text(), texts->lockAppLockDesc());
        QVERIFY(awaitTask(rig.scope().lock().setPin(u"1234"_qs)));
        QTRY_COMPARE(lock->tile()->subtitleLabel()->text(), texts->lockAppLockOn());
    }

    // Uses a version unlike the 0.3.0 given to the update holder, so the two sources cannot be
    // mistaken for each other.
    void versionComesFromTheUserAgent()
    {
        // The user agent is shared by the whole process: it is set before the screen is built and
        // initialised again at the end.
        UserAgent::initFrom(u"0.3.10"_qs);
        SettingsRig rig;
        rig.showSettings();
        QCOMPARE(rig.screen->findChild<Label *>(u"settings_version_value"_qs)->text(),
                 u"0.3.10"_qs);
        UserAgent::init();
    }

    // The tour row first brings the main screen to its first tab, then replays every step.
    void replayTheTour()
    {
        SettingsRig rig;
        rig.showSettings();
        OnboardingProvider &onboarding = rig.scope().onboarding();
        // Nothing may be pending beforehand, otherwise the steps found after the replay might not
        // come from it.
        QTRY_VERIFY(onboarding.pendingFrom().isEmpty());
        awaitTask(rig.screen->_replayTour());
        // Counted by the callback that showSettings() hands to the screen; the replay must call it
        // exactly once.
        QCOMPARE(rig.tourSwitches, 1);
        QCOMPARE(onboarding.pendingFrom(), OnboardingProvider::tourOrder());
    }

    // The update tile: a tap checks while no newer build is known, then opens its download.
    void updateTileChecksThenOpensTheDownload_data()
    {
        // The address the simulator gives for the Linux build; opened is what the link opener must
        // then receive.
        QTest::addColumn<QString>("served");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("opened");
        // An https address is opened as served.
        QTest::newRow("https build") << u"https://dl.tavrin.test/t.tar.gz"_qs << u"en"_qs
                                     << u"https://dl.tavrin.test/t.tar.gz"_qs;
        // Without an address the tile falls back to the website's download page, with the current
        // language in its path: /fa/download.
        QTest::newRow("no address, Persian")
            << QString() << u"fa"_qs << SettingsRig::webOrigin() + u"/fa/download"_qs;
        // A plain http address is not opened; the download page takes its place.
        QTest::newRow("plain http build") << u"http://dl.tavrin.test/t.tar.gz"_qs << u"en"_qs
                                          << SettingsRig::webOrigin() + u"/en/download"_qs;
    }
    // Builds the tile without the settings screen, so that its account, update holder and link
    // opener are all under the test's control.
    void updateTileChecksThenOpensTheDownload()
    {
        QFETCH(QString, served);
        QFETCH(QString, language);
        QFETCH(QString, opened);
        // Applied before the tile exists; the language also decides the path of the fallback page.
        ScreenshotVariant{ThemeBrightness::light, language}.apply();
        AppScopeRig rig;
        // Changed before any check runs, so the first answer already carries this row's address.
        rig.sim.state().updates()[u"linux"_qs]["url"] = served.toStdString();
        RecordingLinkOpener links;
        AccountProviderSeams accountSeams = rig.seams().account;
        // The fallback page comes from this address: the /api path gives way to the language and
        // /download.
        accountSeams.defaultServerUrl = SettingsRig::webOrigin() + u"/api"_qs;
        AccountProvider account(rig.sim.frontBaseUrls(), rig.prefs, rig.secrets, accountSeams);
        UpdateProviderSeams seams;
        seams.clock = &rig.clock;
        seams.platform = u"linux"_qs;
        // Older than the simulator's 0.3.10, compared number by number, so a check finds an
        // update.
        seams.version = u"0.3.0"_qs;
        // With the last check stamped as now, six hours must pass before another is due. The stamp
        // has to be written before the base address is attached.
        seams.checkInterval = std::chrono::hours(6);
        UpdateProvider updates(rig.prefs, seams);
        // Checked a moment ago: no automatic check gets in the way of the one asked for.
        (void)rig.prefs.setInt(UpdateProvider::lastCheckKey, rig.clock.now().toMSecsSinceEpoch());
        updates.attachBaseUrl(rig.sim.primaryBaseUrl());
        CheckUpdatesTile tile(updates, account, links);
        const auto texts = AppLocalizations::current();
        QCOMPARE(tile.tile()->subtitleLabel()->isVisible(), false);

        tile.activate(); // no newer build known: a check
        // Looked at straight after the tap, before the event loop can bring the answer.
        QVERIFY(updates.checking() || updates.checkState() == UpdateCheckState::checking);
        // The tile itself is never shown, so visibility is asked relative to it; isVisible() would
        // be false regardless.
        QVERIFY(tile.findChild<ProgressIndicator *>()->isVisibleTo(&tile));
        QTRY_COMPARE(updates.checkState(), UpdateCheckState::available);
        QCOMPARE(tile.tile()->subtitleLabel()->text(), texts->updateAvailableTitle(u"v0.3.10"_qs));
        QVERIFY(tile.findChild<IconLabel *>(u"check_updates_download"_qs)->isVisibleTo(&tile));
        // Finding an update must not open anything by itself; that takes a second tap.
        QVERIFY(links.opened.isEmpty());

        // The number of requests the simulator has seen so far. It must be the same after the
        // second tap and a drain, which proves that no new check was sent.
        const qsizetype asked = rig.sim.journal().size();
        tile.activate(); // a newer build known: its page, no new check
        QCOMPARE(links.opened, QList<QUrl>{QUrl(opened)});
        rig.drain();
        QCOMPARE(rig.sim.journal().size(), asked);
        ScreenshotVariant{}.apply();
    }

    // The update holder gets no attachBaseUrl() here, unlike in the test above, so the tap ends in
    // the error state, which the subtitle must report.
    void updateTileShowsAFailedCheck()
    {
        AppScopeRig rig;
        RecordingLinkOpener links;
        UpdateProviderSeams seams;
        seams.platform = u"linux"_qs;
        seams.version = u"0.3.0"_qs;
        UpdateProvider updates(rig.prefs, seams);
        CheckUpdatesTile tile(updates, rig.scope().account(), links);
        tile.activate(); // no control-plane address: the check fails
        QTRY_COMPARE(updates.checkState(), UpdateCheckState::error);
        QCOMPARE(tile.tile()->subtitleLabel()->text(),
                 AppLocalizations::current()->updateCheckFailed());
        // After a failed check there is no newer build to offer, so the tap must not fall through
        // to the download page.
        QVERIFY(links.opened.isEmpty());
    }

    // A change of language re-translates the screen in place: same rows, the scroll kept.
    void languageChangeKeepsTheScreen()
    {
        SettingsRig rig;
        rig.showSettings();
        auto *scroll = rig.screen->findChild<QScrollArea *>(u"settings_scroll"_qs);
        // Halfway down, so that a jump to either end would be noticed.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
        const int at = scroll->verticalScrollBar()->value();
        // Turns null if the tile is deleted, which is how the test tells translation in place from
        // a rebuilt screen.
        QPointer<SettingsTile> killSwitch = rig.tile(u"settings_kill_switch"_qs);
        // Changes the brightness along with the language, so both restyling and translation have
        // to leave the rows alone.
        ScreenshotVariant{ThemeBrightness::dark, u"fa"_qs}.apply();
        // Gives the screen time to handle the change before its texts and scroll position are
        // read.
        Screenshots::settle(20);
        const auto fa = AppLocalizations::current();
        QVERIFY(killSwitch);
        QCOMPARE(killSwitch->helpfulTitle()->title(), fa->killSwitch());
        QCOMPARE(rig.screen->findChild<Label *>(u"settings_title"_qs)->text(), fa->settings());
        QCOMPARE(scroll->verticalScrollBar()->value(), at);
        // The name given to assistive tools has to be translated as well as the visible title.
        QCOMPARE(killSwitch->toggle()->accessibleName(), fa->killSwitch());
        ScreenshotVariant{}.apply();
    }
};

// Supplies main() with the QApplication that widgets need. The moc include after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TstAppSettingsScreen)
#include "tst_app_settings_screen.moc"
