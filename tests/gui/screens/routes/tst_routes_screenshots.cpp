/*
 * Captures the routes tab and its dialogs in each screenshot variant and checks that the expected
 * texts are shown. A test applies its variant first, then builds the rig, signs in, prepares the
 * account or the rules, pushes the widget and waits for its data before the picture is taken.
 * Latencies come from testers defined here, not from the network, so pictures can be repeated. The
 * policy tests share one bundle and one set of rules whose conflict and length bring out the
 * badges, the question and the search field.
 */
#include "routes_rig.h"

#include "support/screenshot_rows.h"
#include "support/shown_texts.h"

#include "l10n/app_localizations.h"
#include "routing/country_display_name.h"
#include "routing/policy_provider.h"
#include "screens/routes/country_card.h"
#include "screens/routes/exit_filter_button.h"
#include "screens/routes/expand_button.h"
#include "screens/routes/policies_view.h"
#include "screens/routes/policy_rules_screen.h"
#include "screens/routes/routes_screen.h"
#include "widgets/icon_button.h"
#include "widgets/text_field.h"

#include <QJsonDocument>

namespace {
// Latencies from the port, some of them slow, so every look of the ping shows.
LatencyProbe::Tester portTester()
{
    // The latency depends on the port alone, so a run always draws the same numbers, between 30
    // and 289. Port 443 gives 443 * 37 = 16391, the remainder by 260 is 11, and the result is 41.
    // A host without a readable port counts as 0 and gives 30. The strings are taken by value
    // because a coroutine may outlive its caller's arguments.
    return [](QString host, QString, QString) -> QCoro::Task<ConnectionTestResult> {
        const int port = host.section(u':', -1).toInt();
        co_return ConnectionTestResult{30 + (port * 37) % 260, std::nullopt};
    };
}

// Every probe ends at once as failed, so a view finishes probing with no server that responds.
LatencyProbe::Tester refusingTester()
{
    return [](QString, QString, QString) -> QCoro::Task<ConnectionTestResult> {
        co_return ConnectionTestResult::failed();
    };
}

QJsonObject policyBundle()
{
    QJsonObject b = QJsonDocument::fromJson(R"({"active":true,"reason":"",
        "categories":[
            {"code":"ads","name":"Ads and trackers","server_enabled":true,"rule_count":24,
             "default_action":"block","description":"Advertising and tracking networks."},
            {"code":"streaming","name":"Streaming","server_enabled":false,"rule_count":3,
             "default_action":"bypass"},
            {"code":"banking","name":"Banking","server_enabled":true,"rule_count":0}]})")
                        .object();
    QJsonArray list;
    // The 24 rules agree with the rule_count of "ads" and are enough for the search field to
    // appear on its page. The other categories list no rules.
    for (int i = 0; i < 24; ++i)
        list.append(QJsonObject{{u"value"_qs, QStringLiteral("tracker%1.ads.test").arg(i)},
                                {u"action"_qs, u"block"_qs},
                                {u"note"_qs, u"Tracking pixel"_qs}});
    b.insert(u"rules"_qs, QJsonObject{{u"ads"_qs, list}});
    return b;
}

// Two lists that disagree about one value, once the holder has read the account's rules.
void addRules(RoutesRig &rig)
{
    PolicyProvider &policy = rig.scope().policy();
    // A timeout only warns here. QVERIFY would return from this helper alone and let the calling
    // test run on all the same.
    if (!QTest::qWaitFor([&policy] { return policy.serverBacked(); }, 5000))
        qWarning("the rules never moved to the account");
    rig.drain();
    // "Work" has to exist before rules are put into it.
    awaitTask(policy.createList(u"Work"_qs));
    awaitTask(policy.addPersonalRule(u"mail.example"_qs, u"bypass"_qs, QString()));
    awaitTask(policy.addPersonalRule(u"10.0.0.0/8"_qs, u"tunnel"_qs, QString()));
    // "mail.example" bypasses in the default list and tunnels in "Work", which is the conflict
    // behind the badges. "ads.example" is in "Work" only, so the editor test can provoke a
    // conflict by adding it to the default list.
    awaitTask(policy.addPersonalRule(u"mail.example"_qs, u"tunnel"_qs, u"Work"_qs));
    awaitTask(policy.addPersonalRule(u"ads.example"_qs, u"block"_qs, u"Work"_qs));
}

// The code is compared exactly, so it must be given in the capitals that the cards use, such as
// "DE". It looks only through cards already built, so the countries have to be loaded first.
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
    // Tests that capture the whole window pass true here, and those that grab a dialog pass false.
    void locations_data() { addScreenshotRows(true); }
    void locations()
    {
        QFETCH(ScreenshotVariant, variant);
        // Comes before the texts are fetched and before any widget exists, so that both belong to
        // the variant being pictured.
        variant.apply();
        const auto texts = AppLocalizations::current();
        RoutesRig rig;
        AccountProvider &account = rig.signIn();
        // The preference is saved before the view is built. One blocked country gives the "1" in
        // the filter's subtitle checked below, and the code "fi" is stored in small letters but
        // shown as "FI".
        awaitTask(account.setAutoRoutingPref(
            AutoRoutingPref(AutoExitFilterMode::blocklist, {u"us"_qs}, u"fi"_qs)));
        rig.window.resize(variant.size());
        auto *view = rig.push(new LocationsView(rig.scope(), {portTester()}));
        // Waits for the probing to end; until then latencies could still change under the picture.
        QTRY_VERIFY(view->probeDone());
        QTRY_COMPARE(view->countries().size(), 5);
        // Opens Germany so that its server, de-fra-1, can be seen in the picture and found by the
        // text check.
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
        // The locations may not exist yet on the first tries, so the pointer is tested before its
        // stage is read.
        QTRY_VERIFY(screen->locations() &&
                    screen->locations()->loadStage() == LocationsView::Load::Stage::done);
        Screenshots::settle(20);
        // The place of the selector follows the width: on top in wide variants, elsewhere in the
        // others. The window is therefore resized before the screen is pushed.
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
        // The dialog does not need latencies, so every probe may fail. The wait is for the five
        // countries, which are listed even when nothing responds.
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
        // The picker opens over the filter dialog, so the wait is for the top dialog to change. No
        // dialog at all would also end it, which is why the pointer is checked next.
        QTRY_VERIFY(qobject_cast<KitDialog *>(QApplication::activeModalWidget()) != dialog);
        auto *picker = qobject_cast<KitDialog *>(QApplication::activeModalWidget());
        QVERIFY(picker);
        Screenshots::settle(20);
        QVERIFY(!Screenshots::grab(*picker, u"routes-country-picker"_qs, variant).isEmpty());
        verifyShownTexts(*picker, {texts->rtHomeCountryPick(), texts->rtHomeCountryUnset(),
                                   texts->countryUS(), texts->cancel()});
        // The dialogs close from the top down: cancelling the picker must give the filter dialog
        // back, and only then can that one be closed.
        picker->findChild<QAbstractButton *>(u"country_picker_cancel"_qs)->click();
        QTRY_VERIFY(QApplication::activeModalWidget() == dialog);
        dialog->findChild<QAbstractButton *>(u"exit_filter_close"_qs)->click();
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    }

    // The policies in both modes, with categories and two lists in conflict.
    void policies_data()
    {
        // Each variant is run once per mode, the VPN rows first. The row name joins mode and
        // variant suffix, as in "vpn, ..." or "direct, ...".
        QTest::addColumn<ScreenshotVariant>("variant");
        QTest::addColumn<bool>("direct");
        for (bool direct : {false, true})
            for (const ScreenshotVariant &v : Screenshots::variants(true))
                QTest::addRow("%s, %s", direct ? "direct" : "vpn", qPrintable(v.suffix()))
                    << v << direct;
    }
    void policies()
    {
        QFETCH(ScreenshotVariant, variant);
        QFETCH(bool, direct);
        variant.apply();
        const auto texts = AppLocalizations::current();
        RoutesRig rig;
        rig.core.setPolicyBundle(policyBundle());
        rig.signIn();
        PolicyProvider &policy = rig.scope().policy();
        addRules(rig);
        // The mode is set through the holder, which skips the question that the selector would
        // ask.
        if (direct)
            awaitTask(policy.setRoutingMode(u"direct_all"_qs));
        rig.window.resize(variant.size());
        // Opens the tab directly on the policies, so its current view has to be a PoliciesView;
        // the cast gives null for any other.
        auto *screen = rig.push(new RoutesScreen(rig.scope(), RoutesScreen::policiesSegment));
        auto *view = qobject_cast<PoliciesView *>(screen->view());
        QVERIFY(view);
        QTRY_COMPARE(view->platformCards().size(), 3);
        // The conflict marks follow the rules' check, which may end after the cards are built.
        QTRY_VERIFY_WITH_TIMEOUT(
            [view] {
                // The badges are looked up anew on every try, since cards may change while
                // waiting. A badge can exist and be hidden, so finding one is not enough: at least
                // one has to be visible.
                const QList<QWidget *> badges = view->findChildren<QWidget *>(u"conflict_badge"_qs);
                return std::any_of(badges.cbegin(), badges.cend(),
                                   [](const QWidget *b) { return b->isVisible(); });
            }(),
            10000);
        Screenshots::settle(20);
        QVERIFY(!Screenshots::capture(rig.window,
                                      direct ? u"routes-policies-direct"_qs : u"routes-policies"_qs,
                                      variant)
                     .isEmpty());
        // Both modes show these texts. The note about direct mode is added only for the direct
        // rows, whose picture also has its own name.
        QStringList expected{texts->rtListsPlatform(), texts->rtListsMine(),
                             texts->rtListDefaultName(), u"Work"_qs, texts->rtConflictBadge()};
        if (direct)
            expected.append(texts->rtModeDirectAllActive());
        verifyShownTexts(rig.window, expected);
    }

    // A user list with its conflict marks, and a category's rules with the search field.
    void rules_data() { addScreenshotRows(true); }
    void rules()
    {
        QFETCH(ScreenshotVariant, variant);
        variant.apply();
        const auto texts = AppLocalizations::current();
        RoutesRig rig;
        rig.core.setPolicyBundle(policyBundle());
        rig.signIn();
        PolicyProvider &policy = rig.scope().policy();
        addRules(rig);
        rig.window.resize(variant.size());
        // The empty name opens the default list, whose "mail.example" disagrees with "Work" and so
        // carries the badge.
        rig.push(new PolicyRulesScreen(rig.scope(), QString()));
        Screenshots::settle(20);
        QVERIFY(!Screenshots::capture(rig.window, u"routes-list-rules"_qs, variant).isEmpty());
        verifyShownTexts(rig.window, {texts->rtListDefaultName(), u"mail.example"_qs,
                                      texts->rtConflictBadge(), texts->rtBypassesVpn()});
        rig.navigator->popToRoot();

        // The status must hold its categories before the first is taken from it, as at(0) needs a
        // list that is not empty. The first is "ads", the one with rules in the bundle.
        awaitTask(policy.refresh());
        auto *platform =
            rig.push(new PolicyRulesScreen(rig.scope(), policy.status().categories.at(0)));
        QTRY_VERIFY(platform->page().has_value());
        Screenshots::settle(20);
        QVERIFY(!Screenshots::capture(rig.window, u"routes-platform-rules"_qs, variant).isEmpty());
        verifyShownTexts(
            rig.window, {u"Ads and trackers"_qs, texts->rtListReadOnly(), u"tracker0.ads.test"_qs});
        // The 24 rules of this category are what makes the field appear; the user list above has
        // just two.
        QVERIFY(platform->search()->isVisible());
    }

    // The rule editor and the question about a rule of another list.
    void editorConflict_data() { addScreenshotRows(false); }
    void editorConflict()
    {
        QFETCH(ScreenshotVariant, variant);
        variant.apply();
        const auto texts = AppLocalizations::current();
        RoutesRig rig;
        rig.signIn();
        PolicyProvider &policy = rig.scope().policy();
        addRules(rig);
        auto *screen = rig.push(new PolicyRulesScreen(rig.scope(), QString()));
        screen->addButton()->click();
        KitDialog *editor = RoutesRig::dialog();
        QVERIFY(editor);
        // The value already has a block rule in "Work", while the editor was opened from the
        // default list.
        editor->findChild<TextField *>(u"rule_editor_value"_qs)->setText(u"ads.example"_qs);
        Screenshots::settle(20);
        QVERIFY(!Screenshots::grab(*editor, u"routes-rule-editor"_qs, variant).isEmpty());
        verifyShownTexts(*editor, {texts->rtAddRuleTitle(), texts->rtRuleAction(),
                                   texts->rtRuleList(), u"Work"_qs, texts->save()});
        // Saving does not store the rule at once: the clash with the other list is put to the user
        // first, in a second dialog.
        editor->findChild<QAbstractButton *>(u"rule_editor_save"_qs)->click();
        KitDialog *conflict = nullptr;
        // The assignment is part of the condition, so each try looks at the top dialog again.
        // Neither null nor the editor itself ends the wait, and `conflict` is left pointing at the
        // question.
        QTRY_VERIFY((conflict = qobject_cast<KitDialog *>(QApplication::activeModalWidget())) &&
                    conflict != editor);
        Screenshots::settle(20);
        QVERIFY(!Screenshots::grab(*conflict, u"routes-rule-conflict"_qs, variant).isEmpty());
        verifyShownTexts(*conflict, {texts->rtConflictTitle(), texts->rtConflictSaveAnyway()});
        // Only the question is dismissed here, yet no dialog may remain, so the editor has to
        // close along with it.
        conflict->reject();
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    }

    void nothingResponds_data() { addScreenshotRows(true); }
    void nothingResponds()
    {
        QFETCH(ScreenshotVariant, variant);
        variant.apply();
        const auto texts = AppLocalizations::current();
        RoutesRig rig;
        // Signs in on the "free" plan, and the hint checked at the end is the one that speaks of
        // Pro.
        rig.signIn(u"free"_qs);
        rig.window.resize(variant.size());
        auto *view = rig.push(new LocationsView(rig.scope(), {refusingTester()}));
        // Probing has to end even when every attempt fails; the message that nothing responds and
        // the offer to refresh are checked only after that.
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
