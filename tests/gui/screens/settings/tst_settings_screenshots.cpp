/*
 * Takes pictures of the settings screen, its picker sheets, the update tile and the licenses
 * dialog for each screenshot variant. The first two and the licenses use the full settings rig,
 * while the update tile stands alone in a small window and is led through its states by a
 * simulated server. Settings are written before the screen is shown, and states that come later
 * are waited for before the picture. Pictures must not be empty, and the tests also look for
 * expected or clipped texts.
 */
#include "settings_rig.h"

#include "support/screenshot_rows.h"
#include "support/shown_texts.h"

#include "l10n/app_localizations.h"
#include "screens/settings/check_updates_tile.h"
#include "screens/settings/licenses_dialog.h"
#include "screens/settings/network_settings_section.h"
#include "updates/update_provider.h"
#include "widgets/card.h"
#include "widgets/progress_indicator.h"

#include <QApplication>

namespace {
// Tall enough for every section at once.
QSize wholeList(const ScreenshotVariant &variant)
{
    // Only the height is fixed; the width stays that of the variant, so lines wrap as they do in
    // its normal window.
    return {variant.size().width(), 2300};
}
} // namespace

class TstSettingsScreenshots final : public QObject
{
    Q_OBJECT

private slots:
    // Every section, with some settings on, in each look.
    void wholeScreen_data() { addScreenshotRows(true); }
    void wholeScreen()
    {
        QFETCH(ScreenshotVariant, variant);
        variant.apply();
        SettingsRig rig;
        // The config is loaded and the settings are written before the screen is built, so the
        // first picture already shows them.
        awaitTask(rig.scope().tunnel().loadConfig());
        awaitTask(rig.scope().tunnel().setKillSwitch(true));
        awaitTask(rig.scope().tunnel().setDnsUpstream(u"10.0.0.53:53"_qs));
        awaitTask(rig.scope().tunnel().setTlsFingerprintOverride(u"firefox_120"_qs));
        rig.showSettings();
        QVERIFY(!Screenshots::capture(rig.window, u"settings"_qs, variant, wholeList(variant))
                     .isEmpty());
        const auto t = AppLocalizations::current();
        verifyShownTexts(rig.window, {t->settings(), t->connection(), t->security(), t->network(),
                                      t->appearance(), t->advanced(), t->diagnostics(), t->about(),
                                      t->vpnMode(), t->dns(), u"10.0.0.53"_qs, u"firefox_120"_qs,
                                      t->speedTest(), t->onboardingReplayTitle(),
                                      t->updateCheckTitle(), t->licenses()});
        // The window as it opens, without scrolling.
        QVERIFY(!Screenshots::capture(rig.window, u"settings-top"_qs, variant).isEmpty());
    }

    // The four pickers as sheets over the screen.
    void pickers_data() { addScreenshotRows(); }
    void pickers()
    {
        QFETCH(ScreenshotVariant, variant);
        variant.apply();
        SettingsRig rig;
        awaitTask(rig.scope().tunnel().loadConfig());
        rig.showSettings();
        rig.window.resize(variant.size());
        // Pairs the tile to tap with the name of the picture, and that name is also the message
        // when no sheet opens.
        const QList<std::pair<QString, QString>> sheets{
            {u"settings_theme_tile"_qs, u"settings-theme-sheet"_qs},
            {u"settings_language_tile"_qs, u"settings-language-sheet"_qs},
            {u"settings_fingerprint_tile"_qs, u"settings-fingerprint-sheet"_qs},
            {u"settings_dns_tile"_qs, u"settings-dns-sheet"_qs},
        };
        for (const auto &[row, name] : sheets) {
            SettingsRig::tap(rig.screen, row);
            BottomSheet *sheet = SettingsRig::sheet();
            QVERIFY2(sheet, qPrintable(name));
            QVERIFY(!Screenshots::grab(rig.window, name, variant).isEmpty());
            // Searches the sheet only, so a text cut off in the screen behind it does not fail the
            // test.
            const QStringList clipped = Screenshots::clippedTexts(sheet);
            QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(u'\n')));
            // Closing may delete the sheet. The guarded pointer turns null then, so the wait below
            // never asks a deleted widget whether it is visible.
            QPointer<BottomSheet> open(sheet);
            sheet->close();
            QTRY_VERIFY(!open || !open->isVisible());
            // Lets the window come to rest, so that the closed sheet is not in the way of the next
            // tap or in its picture.
            Screenshots::settle(60);
        }
    }

    // The update tile in each state, in the about card.
    void updateTile_data() { addScreenshotRows(); }
    void updateTile()
    {
        QFETCH(ScreenshotVariant, variant);
        variant.apply();
        AppScopeRig rig;
        RecordingLinkOpener links;
        UpdateProviderSeams seams;
        // Clock, platform and running version are fixed, so the result depends on what the
        // simulated server announces and not on the machine running the test.
        seams.clock = &rig.clock;
        seams.platform = u"linux"_qs;
        seams.version = u"0.3.0"_qs;
        (void)rig.prefs.setInt(UpdateProvider::lastCheckKey, rig.clock.now().toMSecsSinceEpoch());
        UpdateProvider updates(rig.prefs, seams);
        // Declared after the provider and therefore destroyed before it, together with the tile,
        // which was given that provider.
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *card = new Card;
        auto *tile = new CheckUpdatesTile(updates, rig.scope().account(), links);
        card->body()->addWidget(tile);
        column->addWidget(card);
        // Takes up the spare height, so the card keeps its natural size at the top of the window.
        column->addStretch(1);
        const QSize size(variant.size().width(), 140);
        const auto t = AppLocalizations::current();

        QVERIFY(!Screenshots::capture(window, u"settings-update-idle"_qs, variant, size).isEmpty());
        tile->activate(); // no address yet: the check fails
        QTRY_COMPARE(updates.checkState(), UpdateCheckState::error);
        QVERIFY(
            !Screenshots::capture(window, u"settings-update-error"_qs, variant, size).isEmpty());
        verifyShownTexts(window, {t->updateCheckFailed()});

        // From here on the checks can reach the simulated server. It first announces 0.3.0, the
        // same as the running version, so the result is up to date.
        updates.attachBaseUrl(rig.sim.primaryBaseUrl());
        rig.sim.state().updates()[u"linux"_qs]["version"] = "0.3.0";
        tile->activate();
        // Read straight after activate(), while the check is still running. isVisibleTo() asks
        // only about the widgets up to the tile, so the answer does not depend on the window being
        // shown.
        QVERIFY(tile->findChild<ProgressIndicator *>()->isVisibleTo(tile));
        QVERIFY(!Screenshots::grab(window, u"settings-update-checking"_qs, variant).isEmpty());
        QTRY_COMPARE(updates.checkState(), UpdateCheckState::upToDate);
        QVERIFY(
            !Screenshots::capture(window, u"settings-update-latest"_qs, variant, size).isEmpty());
        verifyShownTexts(window, {t->updateUpToDate()});

        // The same tile is used again: with 0.3.10 announced against the running 0.3.0, a new
        // check moves it from up to date to available.
        rig.sim.state().updates()[u"linux"_qs]["version"] = "0.3.10";
        tile->activate();
        QTRY_COMPARE(updates.checkState(), UpdateCheckState::available);
        QVERIFY(!Screenshots::capture(window, u"settings-update-available"_qs, variant, size)
                     .isEmpty());
        // The title carries a "v" that the announced version does not have.
        verifyShownTexts(window, {t->updateAvailableTitle(u"v0.3.10"_qs)});
    }

    void licenses_data() { addScreenshotRows(); }
    void licenses()
    {
        QFETCH(ScreenshotVariant, variant);
        variant.apply();
        SettingsRig rig;
        rig.showSettings();
        rig.window.resize(variant.size());
        // The task ends only when the dialog does, so it is kept here and awaited after the dialog
        // has been closed.
        auto shown = LicensesDialog::show(rig.screen, u"0.3.10"_qs);
        KitDialog *dialog = nullptr;
        // Polls until the dialog is the active modal widget and keeps the pointer in the same
        // step.
        QTRY_VERIFY((dialog = qobject_cast<KitDialog *>(QApplication::activeModalWidget())));
        Screenshots::settle(60);
        QVERIFY(!Screenshots::grab(*dialog, u"settings-licenses"_qs, variant).isEmpty());
        verifyShownTexts(*dialog, {u"QCoro"_qs, u"MIT"_qs, u"Qt 6"_qs});
        // Has to come before the await: with the dialog still open, nothing would end the task.
        dialog->finish({});
        awaitTask(std::move(shown));
    }
};

QTEST_MAIN(TstSettingsScreenshots)
#include "tst_settings_screenshots.moc"
