#include "routes_rig.h"

#include "support/screenshot_rows.h"
#include "support/shown_texts.h"

#include "l10n/app_localizations.h"
#include "routing/country_display_name.h"
#include "screens/routes/country_card.h"
#include "screens/routes/exit_filter_button.h"
#include "screens/routes/expand_button.h"
#include "screens/routes/routes_screen.h"

namespace {
// Latencies from the port, some of them slow, so every look of the ping shows.
LatencyProbe::Tester portTester()
{
    return [](QString host, QString, QString) -> QCoro::Task<ConnectionTestResult> {
        const int port = host.section(u':', -1).toInt();
        co_return ConnectionTestResult{30 + (port * 37) % 260, std::nullopt};
    };
}

LatencyProbe::Tester refusingTester()
{
    return [](QString, QString, QString) -> QCoro::Task<ConnectionTestResult> {
        co_return ConnectionTestResult::failed();
    };
}

CountryCard *card(const LocationsView *view, const QString &code)
{
    for (CountryCard *c : view->cards())
        if (c->country().code == code)
            return c;
    return nullptr;
}

} // namespace

// The routes tab in every look: the locations with an open country and latencies under an
// active filter, the filter dialog and the country picker, and "nothing responds".
class TestRoutesScreenshots final : public QObject
{
    Q_OBJECT

private slots:
    void locations_data() { addScreenshotRows(true); }
    void locations()
    {
        QFETCH(ScreenshotVariant, variant);
        variant.apply();
        const auto texts = AppLocalizations::current();
        RoutesRig rig;
        AccountProvider &account = rig.signIn();
        awaitTask(account.setAutoRoutingPref(
            AutoRoutingPref(AutoExitFilterMode::blocklist, {u"us"_qs}, u"fi"_qs)));
        rig.window.resize(variant.size());
        auto *view = rig.push(new LocationsView(rig.scope(), {portTester()}));
        QTRY_VERIFY(view->probeDone());
        QTRY_COMPARE(view->countries().size(), 5);
        card(view, u"DE"_qs)->expandButton()->click();
        Screenshots::settle(20);
        QVERIFY(!Screenshots::capture(rig.window, u"routes-locations"_qs, variant).isEmpty());
        verifyShownTexts(rig.window, {texts->auto_(), texts->rtRecommended(), texts->rtExitFilter(),
                                      texts->rtExitFilterBlockSub(1), u"FI"_qs, texts->countryDE(),
                                      texts->rtEntryOnly(), u"de-fra-1.nodes.tavrin.test"_qs});
    }

    void wholeScreen_data() { addScreenshotRows(true); }
    void wholeScreen()
    {
        QFETCH(ScreenshotVariant, variant);
        variant.apply();
        const auto texts = AppLocalizations::current();
        RoutesRig rig;
        rig.signIn();
        rig.window.resize(variant.size());
        auto *screen = rig.push(new RoutesScreen(rig.scope()));
        QTRY_VERIFY(screen->locations() &&
                    screen->locations()->loadStage() == LocationsView::Load::Stage::done);
        Screenshots::settle(20);
        QCOMPARE(screen->selectorOnTop(), variant.wide);
        QVERIFY(!Screenshots::capture(rig.window, u"routes-screen"_qs, variant).isEmpty());
        verifyShownTexts(rig.window,
                         {texts->rtTitle(), texts->rtTabLocations(), texts->rtTabPolicies()});
    }

    void filterDialog_data() { addScreenshotRows(false); }
    void filterDialog()
    {
        QFETCH(ScreenshotVariant, variant);
        variant.apply();
        const auto texts = AppLocalizations::current();
        RoutesRig rig;
        AccountProvider &account = rig.signIn();
        awaitTask(account.setAutoRoutingPref(
            AutoRoutingPref(AutoExitFilterMode::allowlist, {u"de"_qs, u"nl"_qs}, u"us"_qs)));
        auto *view = rig.push(new LocationsView(rig.scope(), {refusingTester()}));
        QTRY_COMPARE(view->countries().size(), 5);
        view->filterButton()->click();
        KitDialog *dialog = RoutesRig::dialog();
        QVERIFY(dialog);
        Screenshots::settle(20);
        QVERIFY(!Screenshots::grab(*dialog, u"routes-filter-dialog"_qs, variant).isEmpty());
        verifyShownTexts(*dialog, {texts->rtExitFilter(), texts->rtAutoFilterAllow(),
                                   texts->rtAutoFilterPickCountries(), u"DE"_qs, u"SG"_qs,
                                   texts->rtHomeCountryLabel(), u"US"_qs, texts->close()});

        dialog->findChild<QAbstractButton *>(u"exit_filter_home_row"_qs)->click();
        QTRY_VERIFY(qobject_cast<KitDialog *>(QApplication::activeModalWidget()) != dialog);
        auto *picker = qobject_cast<KitDialog *>(QApplication::activeModalWidget());
        QVERIFY(picker);
        Screenshots::settle(20);
        QVERIFY(!Screenshots::grab(*picker, u"routes-country-picker"_qs, variant).isEmpty());
        verifyShownTexts(*picker, {texts->rtHomeCountryPick(), texts->rtHomeCountryUnset(),
                                   texts->countryUS(), texts->cancel()});
        picker->findChild<QAbstractButton *>(u"country_picker_cancel"_qs)->click();
        QTRY_VERIFY(QApplication::activeModalWidget() == dialog);
        dialog->findChild<QAbstractButton *>(u"exit_filter_close"_qs)->click();
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    }

    void nothingResponds_data() { addScreenshotRows(true); }
    void nothingResponds()
    {
        QFETCH(ScreenshotVariant, variant);
        variant.apply();
        const auto texts = AppLocalizations::current();
        RoutesRig rig;
        rig.signIn(u"free"_qs);
        rig.window.resize(variant.size());
        auto *view = rig.push(new LocationsView(rig.scope(), {refusingTester()}));
        QTRY_VERIFY(view->probeDone());
        Screenshots::settle(20);
        QVERIFY(
            !Screenshots::capture(rig.window, u"routes-nothing-responds"_qs, variant).isEmpty());
        verifyShownTexts(rig.window, {texts->hmNoServerResponds(), texts->hmRefreshServers(),
                                      texts->rtPickHintPro()});
    }
};

QTEST_MAIN(TestRoutesScreenshots)
#include "tst_routes_screenshots.moc"
