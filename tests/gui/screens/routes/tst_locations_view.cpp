#include "routes_rig.h"

#include "l10n/app_localizations.h"
#include "routing/latency_store.h"
#include "screens/routes/auto_card.h"
#include "screens/routes/country_card.h"
#include "screens/routes/exit_filter_button.h"
#include "screens/routes/expand_button.h"
#include "screens/routes/nothing_responds_card.h"
#include "screens/routes/ping_chip.h"
#include "screens/routes/policies_view.h"
#include "screens/routes/routes_screen.h"
#include "screens/routes/row_button.h"
#include "screens/routes/server_row.h"
#include "widgets/chip.h"
#include "widgets/label.h"
#include "widgets/segmented_button.h"

#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {
std::shared_ptr<AppLocalizations> texts()
{
    return AppLocalizations::current();
}

QStringList cardCodes(const LocationsView *view)
{
    QStringList out;
    for (const CountryCard *card : view->cards())
        out.append(card->country().code);
    return out;
}

CountryCard *card(const LocationsView *view, const QString &code)
{
    for (CountryCard *c : view->cards())
        if (c->country().code == code)
            return c;
    return nullptr;
}

QStringList expandable(const LocationsView *view)
{
    QStringList out;
    for (const CountryCard *c : view->cards())
        if (c->expandButton()->isVisibleTo(c))
            out.append(c->country().code);
    return out;
}

// The Tab stops inside `screen`, once its list has loaded with every card, in the order of its
// window's focus chain read from the window and from the screen: a stop out of its place in the
// window's chain reads differently from one of them.
QStringList tabStops(RoutesScreen *screen)
{
    LocationsView *view = screen->locations();
    if (!QTest::qWaitFor(
            [view] { return view->loadStage() != LocationsView::Load::Stage::pending; }, 5000))
        qWarning("the locations did not load");
    view->cards();
    QCoreApplication::processEvents();
    QStringList out;
    for (QWidget *start : {screen->window(), static_cast<QWidget *>(screen)}) {
        QWidget *w = start;
        do {
            if (screen->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() &&
                w->isVisibleTo(screen))
                out.append(w->objectName().isEmpty()
                               ? QString::fromLatin1(w->metaObject()->className())
                               : w->objectName());
            w = w->nextInFocusChain();
        } while (w && w != start);
        out.append(u"|"_qs);
    }
    return out;
}

// A probe answer that never comes from a server.
LatencyProbe::Tester refusingTester()
{
    return [](QString, QString, QString) -> QCoro::Task<ConnectionTestResult> {
        co_return ConnectionTestResult::failed();
    };
}

// Extra nodes nobody listens on, in countries of their own.
void addQuietNodes(RoutesRig &rig, int count)
{
    for (int i = 0; i < count; ++i) {
        SimNode n;
        n.id = QStringLiteral("q-%1").arg(i);
        n.country = QStringLiteral("Q%1").arg(i);
        n.city = QStringLiteral("Quiet");
        n.region = QStringLiteral("Europe");
        n.hostname = n.id + QStringLiteral(".nodes.tavrin.test");
        n.coverSni = QStringLiteral("cdn.tavrin.test");
        n.host = QStringLiteral("127.0.0.1:%1").arg(1 + i);
        n.score = 10;
        rig.sim.state().nodes().append(n);
    }
}
} // namespace

// The locations view against the simulated control plane and the stand-in core.
class TestLocationsView final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ScreenshotVariant{}.apply(); }

    // Countries by best score; only plans that pick single servers open a country, and only
    // one with more than one server.
    void cardsFollowThePlan_data()
    {
        QTest::addColumn<QString>("plan");
        QTest::addColumn<QStringList>("expandable");
        QTest::addColumn<bool>("proHint");
        QTest::addColumn<QStringList>("codes");
        // The personal SG node is served first, and only on paid plans; the view sorts by score.
        const QStringList all{u"DE"_qs, u"NL"_qs, u"FI"_qs, u"SG"_qs, u"US"_qs};
        QTest::newRow("pro") << u"pro"_qs << QStringList{u"DE"_qs} << false << all;
        QTest::newRow("dedicated") << u"dedicated"_qs << QStringList{u"DE"_qs} << false << all;
        QTest::newRow("free") << u"free"_qs << QStringList{} << true
                              << QStringList{u"DE"_qs, u"NL"_qs, u"FI"_qs, u"US"_qs};
    }
    void cardsFollowThePlan()
    {
        QFETCH(QString, plan);
        QFETCH(QStringList, expandable);
        QFETCH(bool, proHint);
        QFETCH(QStringList, codes);
        RoutesRig rig;
        rig.signIn(plan);
        LocationsView *view = rig.openLocations({refusingTester()});
        QCOMPARE(view->loadStage(), LocationsView::Load::Stage::done);
        QCOMPARE(cardCodes(view), codes);
        QCOMPARE(::expandable(view), expandable);
        QCOMPARE(view->hint()->text(), proHint ? texts()->rtPickHintPro() : texts()->rtPickHint());
        QCOMPARE(card(view, u"DE"_qs)->nameLabel()->text(), texts()->countryDE());
        QVERIFY(view->autoCard()->selected());
    }

    // A pick while disconnected is stored, pins or unpins the server and says when it applies.
    void picksWhileDisconnected_data()
    {
        QTest::addColumn<QString>("pick"); // "auto", a country code, or a server id
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("pinned");
        QTest::newRow("country") << u"NL"_qs << u"NL"_qs << QString();
        QTest::newRow("server") << u"de-fra-2"_qs << u"de-fra-2.nodes.tavrin.test"_qs
                                << u"server"_qs;
        QTest::newRow("auto") << u"auto"_qs << texts()->auto_() << QString();
    }
    void picksWhileDisconnected()
    {
        QFETCH(QString, pick);
        QFETCH(QString, label);
        QFETCH(QString, pinned);
        RoutesRig rig;
        AccountProvider &account = rig.signIn();
        LocationsView *view = rig.openLocations({refusingTester()});
        TunnelProvider &tunnel = rig.scope().tunnel();
        awaitTask(tunnel.pinServer(u"127.0.0.1:9"_qs));
        QVERIFY(!view->autoCard()->selected());
        QString server;
        if (pick == u"auto") {
            view->autoCard()->click();
        } else if (pick.contains(u'-')) {
            CountryCard *de = card(view, u"DE"_qs);
            de->expandButton()->click();
            QTRY_COMPARE(de->serverRows().size(), 2);
            ServerRow *row = de->serverRows().at(1);
            QCOMPARE(row->server().id, pick);
            server = row->server().host;
            row->click();
        } else {
            card(view, pick)->head()->click();
        }
        const QString message = texts()->rtAppliesOnConnect(label);
        QTRY_VERIFY(rig.snackTexts().contains(message));
        if (pick == u"auto") {
            QVERIFY(account.locationSelection().isAuto());
            QVERIFY(view->autoCard()->selected());
        } else if (!server.isEmpty()) {
            QCOMPARE(account.locationSelection().server(), std::optional(pick));
            QCOMPARE(account.locationSelection().city(), std::optional(u"Frankfurt"_qs));
            QVERIFY(card(view, u"DE"_qs)->state().highlighted());
        } else {
            QCOMPARE(account.locationSelection().country(), std::optional(pick));
            QVERIFY(card(view, pick)->state().selected);
        }
        QCOMPARE(tunnel.pinnedServer(), pinned.isEmpty() ? std::nullopt : std::optional(server));
    }

    // While connected a pick refreshes the configuration, then disconnects and connects.
    void pickWhileConnectedReconnects()
    {
        RoutesRig rig;
        rig.signIn();
        QVERIFY(rig.connectTunnel());
        LocationsView *view = rig.openLocations({refusingTester()});
        TunnelProvider &tunnel = rig.scope().tunnel();
        QStringList events;
        QObject::connect(&rig.sim, &ControlPlaneSim::requestJournaled, view, [&](int index) {
            const QString path = rig.sim.journal().at(index).path;
            if (path.contains(u"/v1/me/config") && !path.contains(u"stream"))
                events.append(u"config"_qs);
        });
        QObject::connect(&tunnel, &TunnelProvider::changed, view, [&] {
            const QString state = tunnelStateName(tunnel.state());
            if (events.isEmpty() || events.last() != state)
                events.append(state);
        });
        card(view, u"NL"_qs)->head()->click();
        QTRY_VERIFY_WITH_TIMEOUT(events.indexOf(u"disconnecting"_qs) >= 0 &&
                                     events.lastIndexOf(u"connected"_qs) >
                                         events.indexOf(u"disconnecting"_qs),
                                 5000);
        const qsizetype config = events.indexOf(u"config"_qs);
        const qsizetype stopping = events.indexOf(u"disconnecting"_qs);
        const qsizetype starting = events.lastIndexOf(u"connecting"_qs);
        QVERIFY2(config >= 0 && config < stopping && stopping < starting,
                 qPrintable(events.join(u", ")));
        QCOMPARE(tunnel.state(), TunnelState::connected);
        QVERIFY(!rig.snackTexts().contains(texts()->rtAppliesOnConnect(u"NL"_qs)));
    }

    // A holder that refuses the pick is reported, not taken for applied.
    void refusedPickIsReported()
    {
        RoutesRig rig;
        rig.signIn();
        LocationsView *view = rig.openLocations({refusingTester()});
        rig.prefs.failingKeys.insert(u"pinned_server"_qs);
        CountryCard *de = card(view, u"DE"_qs);
        de->expandButton()->click();
        QTRY_COMPARE(de->serverRows().size(), 2);
        de->serverRows().at(0)->click();
        QTRY_VERIFY(rig.snackTexts().contains(texts()->hmRefreshFailed()));
        QVERIFY(!rig.snackTexts().contains(
            texts()->rtAppliesOnConnect(u"de-fra-1.nodes.tavrin.test"_qs)));
    }

    // The core's probe: at most six tests at once, each result recorded, then pings on the rows.
    void probeRunsSixAtOnce()
    {
        RoutesRig rig;
        addQuietNodes(rig, 10);
        rig.signIn();
        rig.core.hold(u"TavrinTestConnection"_qs);
        LocationsView *view = rig.openLocations();
        QVERIFY(view->probing());
        QTRY_COMPARE(rig.core.waiting(u"TavrinTestConnection"_qs), 6);
        QTest::qWait(50);
        QCOMPARE(rig.core.waiting(u"TavrinTestConnection"_qs), 6);
        rig.core.release(u"TavrinTestConnection"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(view->probeDone(), 10000);
        QVERIFY(!view->probing());
        QCOMPARE(rig.core.journal(u"TavrinTestConnection"_qs).size(), 16);
        // The seeded nodes listen on loopback and answer; the quiet ones are recorded as -1.
        QVERIFY(rig.latency.latencyFor(u"de-fra-1"_qs).has_value());
        QVERIFY(!rig.latency.latencyFor(u"q-0"_qs).has_value());
        QVERIFY(rig.latency.persistedText().contains(u"q-9"_qs));
        CountryCard *de = card(view, u"DE"_qs);
        de->expandButton()->click();
        QTRY_VERIFY(!de->serverRows().isEmpty() && de->serverRows().at(0)->ping()->isVisibleTo(de));
        QVERIFY(de->serverRows().at(0)->ping()->text().endsWith(texts()->unitMs()));
        QVERIFY(view->nothingCard()->isHidden());
    }

    // A country with more servers than a turn builds opens with the first batch of rows; the
    // rest follow in the country's order, each with its ping and the selection.
    void aLargeCountryOpensInBatches()
    {
        RoutesRig rig;
        for (int i = 0; i < CountryCard::rowsPerTurn * 2; ++i) {
            SimNode n;
            n.id = QStringLiteral("de-q-%1").arg(i);
            n.country = u"DE"_qs;
            n.city = u"Quiet"_qs;
            n.region = u"Europe"_qs;
            n.hostname = n.id + u".nodes.tavrin.test"_qs;
            n.coverSni = u"cdn.tavrin.test"_qs;
            n.host = QStringLiteral("127.0.0.1:%1").arg(1 + i);
            n.score = 10;
            rig.sim.state().nodes().append(n);
        }
        rig.signIn();
        LocationsView *view = rig.openLocations();
        QTRY_VERIFY_WITH_TIMEOUT(view->probeDone(), 10000);
        CountryCard *de = card(view, u"DE"_qs);
        QVERIFY(de);
        QStringList order;
        for (const LocationCity &city : de->country().cities)
            for (const LocationServer &server : city.servers)
                order.append(server.id);
        QVERIFY(order.size() > CountryCard::rowsPerTurn * 2);
        de->expandButton()->click();
        QTRY_VERIFY(!de->serverRows().isEmpty());
        QVERIFY(de->serverRows().size() < order.size());
        QTRY_COMPARE(de->serverRows().size(), order.size());
        QStringList shown;
        for (const ServerRow *row : de->serverRows()) {
            shown.append(row->server().id);
            QCOMPARE(row->ping()->latency(), rig.latency.latencyFor(row->server().id));
        }
        QCOMPARE(shown, order);
        QVERIFY(rig.latency.latencyFor(order.first()).has_value());
    }

    // The view's first turn builds its head and no card; the cards follow, no more than a batch
    // a turn, and asking for the cards builds the rest at once.
    void cardsFollowTheHeadABatchATurn()
    {
        RoutesRig rig;
        addQuietNodes(rig, 10);
        rig.signIn();
        QWidget host;
        host.resize(600, 800);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        auto *view = new LocationsView(rig.scope(), {refusingTester()}, &host);
        const auto built = [view] {
            return view->findChildren<CountryCard *>().size();
        };
        QCOMPARE(built(), 0);
        QVERIFY(view->filterButton()->isVisibleTo(view));
        qsizetype before = 0;
        for (int turn = 0; turn < 200 && built() < 15; ++turn) {
            QCoreApplication::processEvents();
            QVERIFY2(built() - before <= 6, qPrintable(QString::number(built() - before)));
            before = built();
        }
        QCOMPARE(built(), 15);
        QCOMPARE(view->cards().size(), 15);

        auto *asked = new LocationsView(rig.scope(), {refusingTester()}, &host);
        QTRY_VERIFY(asked->loadStage() == LocationsView::Load::Stage::done);
        QCOMPARE(cardCodes(asked), cardCodes(view));
    }

    // A refresh during a probe joins it: no second probe beside it, and it still counts as
    // running until it ends. The refreshed list is measured after it, new servers included.
    void refreshDuringProbeJoins()
    {
        RoutesRig rig;
        rig.signIn();
        rig.core.hold(u"TavrinTestConnection"_qs);
        LocationsView *view = rig.openLocations();
        QTRY_COMPARE(rig.core.waiting(u"TavrinTestConnection"_qs), 6);
        addQuietNodes(rig, 1);
        awaitTask(view->_pullToRefresh());
        QVERIFY(!view->refreshing());
        QVERIFY(view->probing());
        QVERIFY(!view->probeDone());
        QCOMPARE(rig.core.waiting(u"TavrinTestConnection"_qs), 6);
        QCOMPARE(rig.core.journal(u"TavrinTestConnection"_qs).size(), 6);
        rig.core.release(u"TavrinTestConnection"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(view->probeDone(), 10000);
        QVERIFY(!view->probing());
        QCOMPARE(rig.core.journal(u"TavrinTestConnection"_qs).size(), 6 + 7);
        QVERIFY(rig.latency.persistedText().contains(u"q-0"_qs));
        QVERIFY(!rig.snackTexts().isEmpty());
    }

    // No answer from any server: the card offers a refresh, except while the tunnel is up.
    void nothingResponds()
    {
        RoutesRig rig;
        rig.signIn();
        LocationsView *view = rig.openLocations({refusingTester()});
        QTRY_VERIFY(view->probeDone());
        QVERIFY(view->nothingResponds());
        QVERIFY(view->nothingCard()->isVisibleTo(view));
        QVERIFY(!view->nothingCard()->busy());
        QVERIFY(rig.connectTunnel());
        QTRY_VERIFY(view->nothingCard()->isHidden());
    }

    // A refreshed list with other countries of the same count replaces the old one.
    void sameCountOtherCountriesIsAdopted()
    {
        RoutesRig rig;
        rig.signIn();
        LocationsView *view = rig.openLocations({refusingTester()});
        QTRY_COMPARE(view->countries().size(), 5);
        for (SimNode &n : rig.sim.state().nodes())
            if (n.country == u"FI")
                n.country = u"SE"_qs;
        awaitTask(view->_pullToRefresh());
        QTRY_VERIFY(cardCodes(view).contains(u"SE"_qs));
        QTRY_VERIFY(std::any_of(view->countries().begin(), view->countries().end(),
                                [](const LocationCountry &c) { return c.code == u"SE"; }));
        QCOMPARE(view->countries().size(), 5);
    }

    // A failed load offers Retry; Retry loads again without probing.
    void failedLoadRetries()
    {
        RoutesRig rig;
        SimFault fault;
        fault.kind = SimFault::Kind::Status;
        fault.path = u"/v1/locations"_qs;
        fault.status = 500;
        fault.times = -1;
        rig.sim.addFault(fault);
        rig.signIn();
        LocationsView *view = rig.openLocations({refusingTester()});
        QCOMPARE(view->loadStage(), LocationsView::Load::Stage::failed);
        auto *retry = view->findChild<QAbstractButton *>(u"locations_retry"_qs);
        QVERIFY(retry && retry->isVisibleTo(view));
        rig.sim.clearFaults();
        retry->click();
        QTRY_COMPARE(view->loadStage(), LocationsView::Load::Stage::done);
        QCOMPARE(view->cards().size(), 5);
    }

    // The account holder's notifications update the cards in place.
    void notificationsKeepTheCards()
    {
        RoutesRig rig;
        rig.signIn();
        LocationsView *view = rig.openLocations({refusingTester()});
        CountryCard *de = card(view, u"DE"_qs);
        de->expandButton()->click();
        QTRY_COMPARE(de->serverRows().size(), 2);
        const QList<CountryCard *> before = view->cards();
        const QList<ServerRow *> rows = de->serverRows();
        emit rig.scope().account().changed();
        emit rig.scope().tunnel().changed();
        QCOMPARE(view->cards(), before);
        QCOMPARE(de->serverRows(), rows);
        QVERIFY(view->expanded().contains(u"DE"_qs));
    }

    // Each change in the filter dialog is stored at once and shown on the cards.
    void filterChangesAreStoredAtOnce()
    {
        RoutesRig rig;
        AccountProvider &account = rig.signIn();
        LocationsView *view = rig.openLocations({refusingTester()});
        QTRY_COMPARE(view->countries().size(), 5);
        view->filterButton()->click();
        KitDialog *dialog = RoutesRig::dialog();
        QVERIFY(dialog);
        dialog->findChild<QAbstractButton *>(u"exit_filter_mode_1"_qs)->click();
        QCOMPARE(account.autoRoutingPref().mode(), AutoExitFilterMode::allowlist);
        QVERIFY(rig.prefs.value(u"tavrin.account.auto_routing_pref"_qs).isValid());
        auto *de = dialog->findChild<Chip *>(u"exit_filter_chip_de"_qs);
        QVERIFY(de && de->isVisibleTo(dialog));
        de->click();
        QCOMPARE(account.autoRoutingPref().countries(), QStringList{u"de"_qs});
        QVERIFY(de->isChecked());
        QCOMPARE(view->filterButton()->summaryLabel()->text(), texts()->rtExitFilterAllowSub(1));
        QVERIFY(!card(view, u"DE"_qs)->dimmed());
        QVERIFY(card(view, u"NL"_qs)->dimmed());
        // Any keeps the list for later.
        dialog->findChild<QAbstractButton *>(u"exit_filter_mode_0"_qs)->click();
        QCOMPARE(account.autoRoutingPref().countries(), QStringList{u"de"_qs});
        QVERIFY(!card(view, u"NL"_qs)->dimmed());

        // The home country, from the picker, as served; the button shows it.
        dialog->findChild<QAbstractButton *>(u"exit_filter_home_row"_qs)->click();
        QTRY_VERIFY(qobject_cast<KitDialog *>(QApplication::activeModalWidget()) != dialog);
        auto *picker = qobject_cast<KitDialog *>(QApplication::activeModalWidget());
        QVERIFY(picker);
        picker->findChild<QAbstractButton *>(u"country_picker_nl"_qs)->click();
        QTRY_COMPARE(account.autoRoutingPref().overrideHomeCountry(), std::optional(u"NL"_qs));
        QCOMPARE(view->filterButton()->homeLabel()->text(), u"NL"_qs);
        QVERIFY(card(view, u"NL"_qs)->state().home);
        QVERIFY(!card(view, u"NL"_qs)->head()->tappable());
        dialog->findChild<QAbstractButton *>(u"exit_filter_close"_qs)->click();
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
        QCOMPARE(account.autoRoutingPref().overrideHomeCountry(), std::optional(u"NL"_qs));
    }

    void theRoutesScreenShowsItsViewOnTheNextTurn_data()
    {
        QTest::addColumn<bool>("wide");
        QTest::newRow("narrow") << false;
        QTest::newRow("wide") << true;
    }

    // The title and the selector come with the screen, the view a turn later; the screen then has
    // the controls and the Tab order of one whose view came at once. Each is built inside a page
    // already shown, as a tab is.
    void theRoutesScreenShowsItsViewOnTheNextTurn()
    {
        QFETCH(bool, wide);
        RoutesRig rig;
        rig.signIn();
        if (wide)
            rig.window.resize(1280, 800);
        const auto build = [&rig](bool atOnce) {
            auto *page = rig.push(new QWidget);
            auto *column = new QVBoxLayout(page);
            auto *screen = new RoutesScreen(rig.scope(), RoutesScreen::locationsSegment, page);
            if (atOnce)
                screen->locations();
            column->addWidget(screen);
            return screen;
        };
        RoutesScreen *atOnce = build(true);
        Screenshots::settle(20);
        QCOMPARE(atOnce->selectorOnTop(), wide);
        const QStringList expected = tabStops(atOnce);
        QVERIFY(expected.contains(u"exit_filter_button"_qs));
        QVERIFY(expected.contains(u"routes_segments_0"_qs));

        RoutesScreen *screen = build(false);
        QVERIFY(screen->findChild<SegmentedButton *>(u"routes_segments"_qs));
        QVERIFY(!screen->findChild<LocationsView *>());
        QTRY_VERIFY(screen->findChild<LocationsView *>());
        QCOMPARE(screen->selectorOnTop(), wide);
        QCOMPARE(screen->focusProxy(), screen->findChild<LocationsView *>());
        QCOMPARE(tabStops(screen), expected);
    }

    // A screen hidden before its view's turn builds the view once shown again, for the segment
    // chosen meanwhile.
    void theRoutesScreenBuildsItsViewOnceShown()
    {
        RoutesRig rig;
        rig.signIn();
        auto *page = rig.push(new QWidget);
        auto *column = new QVBoxLayout(page);
        auto *screen = new RoutesScreen(rig.scope(), RoutesScreen::locationsSegment, page);
        column->addWidget(screen);
        screen->hide();
        screen->setSegment(RoutesScreen::policiesSegment);
        Screenshots::settle(20);
        QVERIFY(!screen->findChild<LocationsView *>());
        QVERIFY(!screen->findChild<PoliciesView *>());
        screen->show();
        QVERIFY(!screen->findChild<PoliciesView *>());
        QTRY_VERIFY(screen->findChild<PoliciesView *>());
        QVERIFY(!screen->findChild<LocationsView *>());
        QCOMPARE(screen->segment(), int(RoutesScreen::policiesSegment));
        QCOMPARE(screen->selector()->selectedIndex(), int(RoutesScreen::policiesSegment));
    }

    // Each segment's view is built once: switching back shows the same view, as it was left and
    // with what changed while it was hidden.
    void theRoutesScreenKeepsItsViews()
    {
        RoutesRig rig;
        AccountProvider &account = rig.signIn();
        auto *screen = rig.push(new RoutesScreen(rig.scope()));
        const QPointer<LocationsView> locations = screen->locations();
        QVERIFY(locations);
        QTRY_COMPARE(locations->cards().size(), 5);
        card(locations, u"DE"_qs)->expandButton()->click();
        QVERIFY(locations->expanded().contains(u"DE"_qs));

        screen->setSegment(RoutesScreen::policiesSegment);
        const QPointer<QWidget> policies = screen->view();
        QVERIFY(qobject_cast<PoliciesView *>(policies));
        QTRY_VERIFY(policies->isVisible());
        QVERIFY(!locations->isVisible());
        QCOMPARE(screen->focusProxy(), policies.data());
        awaitTask(account.setAutoRoutingPref(
            AutoRoutingPref(AutoExitFilterMode::allowlist, {u"de"_qs}, std::nullopt)));

        screen->setSegment(RoutesScreen::locationsSegment);
        QCOMPARE(screen->locations(), locations.data());
        QVERIFY(locations->isVisible());
        QVERIFY(!policies->isVisible());
        QCOMPARE(screen->focusProxy(), locations.data());
        QVERIFY(locations->expanded().contains(u"DE"_qs));
        QCOMPARE(locations->filterButton()->summaryLabel()->text(),
                 texts()->rtExitFilterAllowSub(1));
        QVERIFY(card(locations, u"NL"_qs)->dimmed());

        screen->setSegment(RoutesScreen::policiesSegment);
        QCOMPARE(screen->view(), policies.data());
    }

    // A fresh sign-in fetches the locations itself, so servers have names before any screen
    // asks for the list.
    void signInFetchesLocations()
    {
        RoutesRig rig;
        AccountProvider &account = rig.signIn();
        QTRY_VERIFY(account.locations().has_value());
        QString host;
        for (const SimNode &n : rig.sim.state().nodes())
            if (n.id == u"de-fra-1")
                host = n.host;
        const auto path = account.lookupLocationPathByHost(host);
        QVERIFY(path.has_value());
        QCOMPARE(path->city.name, u"Frankfurt"_qs);
    }

    // The refresh messages by outcome.
    void refreshMessages_data()
    {
        QTest::addColumn<int>("outcome");
        QTest::addColumn<int>("nodes");
        QTest::addColumn<QString>("message");
        const auto t = texts();
        QTest::newRow("updated") << int(RefreshOutcome::updated) << 3 << t->hmRefreshedServers(3);
        QTest::newRow("no plan") << int(RefreshOutcome::noPlan) << 0 << t->hmRefreshNoPlan();
        QTest::newRow("empty") << int(RefreshOutcome::empty) << 0 << t->hmRefreshNoNodes();
        QTest::newRow("signed out")
            << int(RefreshOutcome::signedOut) << 0 << t->hmRefreshSignedOut();
        QTest::newRow("expired") << int(RefreshOutcome::authExpired) << 0
                                 << t->hmRefreshSignedOut();
        QTest::newRow("failed") << int(RefreshOutcome::failed) << 0 << t->hmRefreshFailed();
    }
    void refreshMessages()
    {
        QFETCH(int, outcome);
        QFETCH(int, nodes);
        QFETCH(QString, message);
        QCOMPARE(
            LocationsView::refreshMessage({RefreshOutcome(outcome), nodes, std::nullopt}, *texts()),
            message);
    }
};

QTEST_MAIN(TestLocationsView)
#include "tst_locations_view.moc"
