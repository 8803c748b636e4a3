/*
 * Drives a ConnectScreen against a simulated account service and a scripted tunnel core, and
 * checks what it displays and what its power button sets off. A case builds its own ConnectRig,
 * puts faults or a brand on the simulator where it needs them, and only then calls start() and
 * builds the screen. Effects of a press travel through the tunnel or the account and back to the
 * labels by way of the event loop, so checks on them poll with the QTRY_ macros. A plain QCOMPARE
 * right after a press states that the effect belongs to the click itself.
 */
#include "banners/banner_overlay.h"
#include "l10n/app_localizations.h"
#include "screens/connect/connect_header.h"
#include "screens/connect/error_line.h"
#include "screens/connect/invite_chip.h"
#include "screens/connect/location_chip.h"
#include "screens/connect/partner_power_button.h"
#include "screens/connect/trust_card.h"
#include "widgets/icon_button.h"
#include "widgets/label.h"
#include "widgets/logo_mark.h"
#include "widgets/logo_power_button.h"
#include "widgets/staged_build.h"

#include "connect_rig.h"
#include "support/focus_chain.h"
#include "support/recording_link_opener.h"
#include "support/screenshot.h"
#include "util/async.h"

#include <QApplication>
#include <QClipboard>
#include <QVBoxLayout>

namespace {
QString labelText(ConnectRig &rig, const QString &name)
{
    const auto *label = rig.find<QLabel>(name);
    return label ? label->text() : QStringLiteral("<none>");
}

// The button is looked up again on each call, because a change of brand replaces it. A failed
// QVERIFY returns from this helper only; the calling test runs on to its next check.
void press(ConnectRig &rig)
{
    auto *button = qobject_cast<QAbstractButton *>(rig.screen->powerButton());
    QVERIFY(button);
    button->click();
}

// The banners in `screen`'s column, top to bottom.
QStringList bannerNames(const ConnectScreen *screen)
{
    QStringList out;
    for (const QObject *child : screen->findChild<BannerOverlay *>()->bannerColumn()->children()) {
        // A column's layout can be among its QObject children too, and isWidgetType() keeps it out
        // of the list. Only direct children are looked at, so the buttons inside a banner do not
        // appear.
        if (child->isWidgetType())
            out.append(child->objectName());
    }
    return out;
}

} // namespace

class TestConnectScreen final : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before the first case. The literals compared below are English, so they depend on
    // the language this look sets.
    void initTestCase() { ScreenshotVariant{}.apply(); }

    // Follows one session from the resting placeholders through connect, traffic figures and
    // uptime to a disconnect that must bring the placeholders back.
    void pressConnectsShowsFiguresAndDisconnects()
    {
        ConnectRig rig;
        // The arguments say whether an account is signed in and which configurations are saved.
        // With one saved, the press has a server to connect to; the cases that pass an empty list
        // take other paths.
        rig.start(true, {testConfig(loopServer(1))});
        ConnectScreen &screen = rig.show();
        QCOMPARE(labelText(rig, QStringLiteral("connect_state_text")),
                 QStringLiteral("Not connected"));
        QCOMPARE(labelText(rig, QStringLiteral("session_uptime")), QStringLiteral("--:--:--"));
        QVERIFY(rig.find<TrustCard>(QStringLiteral("trust_card"))->isVisible());
        QVERIFY(!screen.uptimeTickerRunning());

        press(rig);
        QTRY_COMPARE(rig.tunnel().state(), TunnelState::connected);
        // Fifty equal frames, so that repeated reads find the same figures. The two counts sit on
        // either side of the unit change: 1023 stays in bytes, 1024 already reads 1.0 KB.
        QStringList frames;
        for (int i = 0; i < 50; ++i)
            frames.append(QStringLiteral(
                R"({"bytes_up":1023,"bytes_down":1024,"connected":true,"conn_state":"connected",)"
                R"("transport":"quic"})"));
        rig.tunnels.core.queueStats(frames);
        // One press has to lead to exactly one start call, not merely to the connected state.
        QCOMPARE(rig.tunnels.count(QStringLiteral("TavrinStartDesktopVPN")), 1);
        QCOMPARE(labelText(rig, QStringLiteral("connect_state_text")), QStringLiteral("Connected"));
        QTRY_COMPARE(labelText(rig, QStringLiteral("session_traffic")),
                     QStringLiteral("↑ 1023 B     ↓ 1.0 KB"));
        QCOMPARE(labelText(rig, QStringLiteral("trust_protocol")),
                 QStringLiteral("quic · adaptive"));
        QVERIFY(screen.uptimeTickerRunning());
        // Hidden (another tab, a minimised window) the uptime does not tick; shown, it does.
        screen.hide();
        QVERIFY(!screen.uptimeTickerRunning());
        screen.show();
        QVERIFY(screen.uptimeTickerRunning());
        // The ticker rebuilds the screen every second of the injected clock's time.
        rig.tunnels.clock.advance(3723 * 1000);
        // 3723 s is 3600 + 2 * 60 + 3, hence 01:02:03. Advancing the clock does not repaint
        // anything by itself; the label catches up at the next tick, so it is polled.
        QTRY_COMPARE(labelText(rig, QStringLiteral("session_uptime")), QStringLiteral("01:02:03"));
        QCOMPARE(qobject_cast<LogoPowerButton *>(screen.powerButton())->state(),
                 TunnelState::connected);

        press(rig);
        QTRY_COMPARE(rig.tunnel().state(), TunnelState::disconnected);
        QCOMPARE(labelText(rig, QStringLiteral("connect_state_text")),
                 QStringLiteral("Not connected"));
        QCOMPARE(labelText(rig, QStringLiteral("session_uptime")), QStringLiteral("--:--:--"));
        QCOMPARE(labelText(rig, QStringLiteral("session_traffic")), QStringLiteral("↑ —     ↓ —"));
        QVERIFY(!screen.uptimeTickerRunning());
    }

    // Enter and Space press either power button; a screen reader hears its name and, as its
    // description, the state the screen shows.
    void powerButtonTakesTheKeyboardAndTellsTheState_data()
    {
        QTest::addColumn<bool>("partner");
        QTest::addColumn<Qt::Key>("key");
        // Qt has two codes for the key: Key_Return on the main block and Key_Enter on the keypad.
        // The logo row sends the first, the partner row the second.
        QTest::newRow("logo, Enter") << false << Qt::Key_Return;
        QTest::newRow("logo, Space") << false << Qt::Key_Space;
        QTest::newRow("partner ring, Enter") << true << Qt::Key_Enter;
        QTest::newRow("partner ring, Space") << true << Qt::Key_Space;
    }
    void powerButtonTakesTheKeyboardAndTellsTheState()
    {
        QFETCH(bool, partner);
        QFETCH(Qt::Key, key);
        ConnectRig rig;
        rig.accounts.sim.usePartnerBrand(partner);
        rig.start(true, {testConfig(loopServer(1))});
        ConnectScreen &screen = rig.show();
        // The brand arrives asynchronously even though it was set before the start. The button
        // pointer is taken only after both polls, since a swap in between would leave it pointing
        // at the old widget.
        QTRY_COMPARE(rig.brand->brand().isPartner(), partner);
        QTRY_COMPARE(qobject_cast<PartnerPowerButton *>(screen.powerButton()) != nullptr, partner);
        QWidget *button = screen.powerButton();
        const auto texts = AppLocalizations::current();
        QCOMPARE(button->accessibleName(), texts->cnPowerLabel());
        // Compared with the label on display rather than a literal: the spoken state and the
        // visible one must agree.
        QCOMPARE(button->accessibleDescription(), labelText(rig, u"connect_state_text"_qs));
        QVERIFY(button->focusPolicy() & Qt::TabFocus);

        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, key);
        QTRY_COMPARE(rig.tunnel().state(), TunnelState::connected);
        QTRY_COMPARE(button->accessibleDescription(), QStringLiteral("Connected"));
        // The wait for the connected state above matters: a key pressed while still connecting is
        // a toggle too and would act on the unfinished attempt.
        QTest::keyClick(button, key);
        QTRY_COMPARE(rig.tunnel().state(), TunnelState::disconnected);
        QTRY_COMPARE(button->accessibleDescription(), QStringLiteral("Not connected"));
    }

    void errorShowsTheLineCopiesItAndPressReconnects()
    {
        ConnectRig rig;
        rig.start(true, {testConfig(loopServer(1))});
        rig.show();
        // Has to be scripted before the press, because the start call takes its result from here;
        // this text makes the attempt end in the error state.
        rig.tunnels.core.scriptResult(QStringLiteral("TavrinStartDesktopVPN"),
                                      QStringLiteral("handshake refused by 127.0.0.1"));
        press(rig);
        QTRY_COMPARE(rig.tunnel().state(), TunnelState::error);
        QCOMPARE(labelText(rig, QStringLiteral("connect_state_text")), QStringLiteral("Error"));
        // The same widget serves the whole case: the reconnect further down only hides it, so the
        // pointer stays usable.
        auto *line = rig.find<ErrorLine>(QStringLiteral("connect_error_line"));
        QTRY_VERIFY(line->isVisible());
        QVERIFY(line->errorText().contains(QStringLiteral("handshake refused")));
        line->click();
        // The expected text is the tunnel's own lastError(), so the copy must hold the whole error
        // whatever the line displays of it.
        QCOMPARE(QGuiApplication::clipboard()->text(), *rig.tunnel().lastError());
        QTRY_COMPARE(rig.snack->currentText(), QStringLiteral("Copied"));

        // With a selection, a press from the error state connects again (the scripted failure
        // was for one call only).
        press(rig);
        QTRY_COMPARE(rig.tunnel().state(), TunnelState::connected);
        QVERIFY(!line->isVisible());
        // Two starts in all: the one that failed and the reconnect.
        QCOMPARE(rig.tunnels.count(QStringLiteral("TavrinStartDesktopVPN")), 2);
        press(rig);
        QTRY_COMPARE(rig.tunnel().state(), TunnelState::disconnected);
    }

    void nothingSavedAndSignedOutOpensTheLocations()
    {
        ConnectRig rig;
        rig.start(false, {});
        ConnectScreen &screen = rig.show();
        press(rig);
        // No polling: the request to open the locations is made within the click. The start count
        // of 0 below shows that the tunnel was not tried first.
        QCOMPARE(rig.locationsOpened, 1);
        QCOMPARE(rig.tunnels.count(QStringLiteral("TavrinStartDesktopVPN")), 0);
        QCOMPARE(rig.tunnel().state(), TunnelState::disconnected);
        // Signed out: no invite chip, no link-device button, no pulse; "Choose location".
        QVERIFY(!rig.find<InviteChip>(QStringLiteral("invite_chip"))->isVisible());
        QVERIFY(!rig.find<InviteChip>(QStringLiteral("invite_chip"))->pulse().running());
        QVERIFY(!rig.find<IconButton>(QStringLiteral("connect_link_device"))->isVisible());
        QVERIFY(!rig.find<TrustCard>(QStringLiteral("trust_card"))->isVisible());
        auto *chip = rig.find<LocationChip>(QStringLiteral("location_chip"));
        QCOMPARE(chip->region(), QStringLiteral("Choose location"));
        // The chip leads to the same place as the press, so the counter goes from 1 to 2.
        chip->click();
        QCOMPARE(rig.locationsOpened, 2);
        QVERIFY(!screen.uptimeTickerRunning());
    }

    void nothingSavedAndSignedInRefreshesTheServers()
    {
        ConnectRig rig;
        rig.start(true, {});
        rig.show();
        // Drops the requests made by start() and show(), so that those found at the end were sent
        // after this point.
        rig.accounts.sim.clearJournal();
        press(rig);
        // This message is up as soon as the click returns, before the refresh has an answer; the
        // result then takes its place.
        QCOMPARE(rig.snack->currentText(), QStringLiteral("No servers yet"));
        // The simulator's account has servers: the refresh reports them.
        QTRY_VERIFY(rig.snack->currentText().endsWith(QStringLiteral("servers updated")));
        QVERIFY(!rig.accounts.requests().isEmpty());
        // The refresh fetches servers but must not go on to connect to one of them.
        QCOMPARE(rig.tunnels.count(QStringLiteral("TavrinStartDesktopVPN")), 0);
    }

    void aFailedFetchAtSignInIsShownWithoutAPress()
    {
        ConnectRig rig;
        // Has to be in place before start(), which makes the request. Only the configuration fetch
        // is hit, so the sign-in itself succeeds and leaves an account without a configuration.
        rig.accounts.sim.addFault(fault(SimFault::Kind::Status, "GET", "/v1/me/config"));
        rig.start(true, {});
        QVERIFY(!rig.account().serverConfig());
        rig.show();
        const QString failed =
            QStringLiteral("Could not refresh. Check the connection and try again");
        QTRY_COMPARE(rig.snack->currentText(), failed);
        // Once: later notifications while still without servers say nothing more.
        rig.snack->hideCurrent();
        emit rig.account().changed();
        emit rig.tunnel().changed();
        QCOMPARE(rig.snack->currentText(), QString());
        // The queue is checked as well as the current text, since a repeat could also be waiting
        // its turn behind another message.
        QCOMPARE(rig.snack->queuedCount(), 0);
    }

    void aPressDuringARefreshIsAnsweredWhenItEnds()
    {
        ConnectRig rig;
        rig.start(true, {});
        rig.show();
        // Holds back the answer to the account request by 300 ms, so that the press lands while
        // the refresh is still running.
        SimFault slow = fault(SimFault::Kind::SlowHead, "GET", "/v1/me", 1);
        slow.delayMs = 300;
        rig.accounts.sim.addFault(slow);
        // Emptied before the refresh starts, so the count at the end covers that refresh and the
        // press together.
        rig.accounts.sim.clearJournal();
        // A refresh someone else started (the routes screen's pull, an earlier press).
        startDetached(rig.account().refreshNow(), QStringLiteral("test refresh"));
        // Already true without the event loop having run: the refresh marks itself as in flight
        // before it first waits.
        QVERIFY(rig.account().manualRefreshInFlight());

        // With nothing saved and a refresh running, PowerPress::decide gives awaitRefresh. The
        // user sees the same two messages as after a press that starts a refresh of its own.
        press(rig);
        QCOMPARE(rig.snack->currentText(), QStringLiteral("No servers yet"));
        QTRY_VERIFY(!rig.account().manualRefreshInFlight());
        QTRY_VERIFY(rig.snack->currentText().endsWith(QStringLiteral("servers updated")));
        // Answered by the refresh under way, not refused as one in flight nor run twice.
        QCOMPARE(rig.accounts.requests().count(QStringLiteral("GET /v1/me")), 1);
    }

    void signedInShowsTheInviteChipThatPulsesUnlessMotionIsReduced()
    {
        ConnectRig rig;
        rig.start(true, {testConfig(loopServer(1))});
        rig.show();
        auto *chip = rig.find<InviteChip>(QStringLiteral("invite_chip"));
        QVERIFY(chip->isVisible());
        QVERIFY(rig.find<IconButton>(QStringLiteral("connect_link_device"))->isVisible());
        // The motion preference is read asynchronously, and the pulse is judged only once it is
        // known.
        QTRY_VERIFY(rig.motion.loaded());
        QVERIFY(chip->pulse().running());
        // Stands for the system setting changing while the screen is up; the chip has to follow in
        // both directions without being rebuilt.
        rig.motionReader.announce(true);
        QTRY_VERIFY(!chip->pulse().running());
        // The pulse returns to 0 when it stops, so the chip does not freeze at whatever phase it
        // had reached.
        QCOMPARE(chip->pulse().value(), 0.0);
        rig.motionReader.announce(false);
        QTRY_VERIFY(chip->pulse().running());
    }

    void aPartnerBrandShowsThePlainRing()
    {
        ConnectRig rig;
        rig.accounts.sim.usePartnerBrand(true);
        rig.start(true, {testConfig(loopServer(1))});
        ConnectScreen &screen = rig.show();
        QTRY_VERIFY(rig.brand->brand().isPartner());
        QTRY_VERIFY(qobject_cast<PartnerPowerButton *>(screen.powerButton()));
        auto *ring = qobject_cast<PartnerPowerButton *>(screen.powerButton());
        QCOMPARE(ring->accessibleName(), QStringLiteral("Power"));
        // findChild also finds hidden children, so this shows that the logo button is gone and not
        // merely out of sight.
        QVERIFY(!screen.findChild<LogoPowerButton *>());
        // The brand's name stands in the header of a narrow window.
        QCOMPARE(rig.find<Label>(QStringLiteral("connect_brand_name"))->accessibleName(),
                 rig.brand->brand().name);

        // The ring presses like the mark.
        ring->click();
        QTRY_COMPARE(rig.tunnel().state(), TunnelState::connected);
        QCOMPARE(ring->state(), TunnelState::connected);
        ring->click();
        QTRY_COMPARE(rig.tunnel().state(), TunnelState::disconnected);

        // Signed out, the built-in brand comes back, and with it the logo mark.
        awaitTask(rig.account().logout());
        // Past this point `ring` must not be used: the button it points to is replaced along with
        // the brand.
        QTRY_VERIFY(!rig.brand->brand().isPartner());
        QTRY_VERIFY(qobject_cast<LogoPowerButton *>(screen.powerButton()));
    }

    void theBannersComeOnATurnOfTheirOwn_data()
    {
        // The value names what comes first: the banners' own turn, the page being shown, or the
        // screen being shown inside the hidden page.
        QTest::addColumn<QString>("shown");
        QTest::newRow("after their turn") << u"later"_qs;
        QTest::newRow("with its page before their turn") << u"page"_qs;
        QTest::newRow("shown itself before their turn") << u"itself"_qs;
    }

    // The banners follow the rest of the screen on a turn of their own, or join it as it shows
    // when that comes first; either way the screen ends with the banners and the Tab order of
    // one that had them from the start.
    void theBannersComeOnATurnOfTheirOwn()
    {
        QFETCH(QString, shown);
        ConnectRig rig;
        rig.start(true, {testConfig(loopServer(1))});
        // On trial, so that a banner with buttons of its own shows.
        SimState &sim = rig.accounts.sim.state();
        // Five hours of trial are left by the simulator's clock. The refresh that follows carries
        // the change into the account before either screen is built from it.
        sim.account(rig.accounts.accountId)->trialEndsAt = sim.now().addSecs(5 * 3600);
        awaitTask(rig.account().refreshMe());
        RecordingLinkOpener links;
        // Both screens come from the same holders, so that the comparison turns on when the
        // banners were added and not on what the screens were given.
        const auto build = [&rig, &links](QWidget *parent) {
            ConnectScreenHolders holders{rig.tunnel(),    rig.account(), rig.brand.get(),
                                         &rig.dismissals, &rig.motion,   &rig.tunnels.clock};
            holders.links = &links;
            return new ConnectScreen(holders, {}, parent);
        };
        // Declared after `rig` and `links`, so it is destroyed before them and takes its screens
        // along while the objects they point to still live.
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        window.resize(400, 760);
        ConnectScreen *whole = build(&window);
        // Runs the outstanding build stages at once, which makes `whole` the reference: a screen
        // that had its banners before it was first shown.
        StagedBuild::finishAll(whole);
        layout->addWidget(whole);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QStringList banners = bannerNames(whole);
        QCOMPARE(banners.size(), 3);
        QVERIFY(banners.contains(u"dismissible_trial"_qs));
        // Kept as names, not pointers, so the lists can still be compared after `whole` is
        // deleted.
        const QStringList stops = FocusChain::stopNames(whole->window(), whole);
        QVERIFY(stops.contains(u"trial_pay"_qs));
        // Qt's default Tab order is the order of creation, so banners added late would come after
        // the power button unless the chain is put right. This pins the order the late ones must
        // reach.
        QVERIFY(stops.indexOf(u"trial_pay"_qs) < stops.indexOf(u"power_button"_qs));
        delete whole;

        // Inside a page still hidden, as the main screen builds its first tab.
        auto *page = new QWidget;
        // Hidden before it joins the layout: the window is already visible, and a layout shows a
        // child added to it unless that child was explicitly hidden.
        page->hide();
        layout->addWidget(page);
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        ConnectScreen *screen = build(page);
        column->addWidget(screen);
        // No events have been processed since the build, so the banners' turn cannot have come.
        // The two early rows depend on that holding until their show().
        QVERIFY(bannerNames(screen).isEmpty());
        if (shown == u"later") {
            QTRY_COMPARE(bannerNames(screen), banners);
            page->show();
        } else if (shown == u"page") {
            page->show();
            // Compared without polling: showing the page must itself bring the banners in, before
            // control returns here.
            QCOMPARE(bannerNames(screen), banners);
        } else {
            screen->show();
            // Under a hidden page the screen does not become visible yet, but its own show() must
            // already have added the banners.
            QCOMPARE(bannerNames(screen), banners);
            page->show();
        }
        QVERIFY(screen->isVisible());
        // Lets posted events run first, so that a turn left pending after an early show would
        // leave its traces in the Tab order compared below.
        QCoreApplication::processEvents();
        QCOMPARE(screen->focusProxy(), screen->powerButton());
        QCOMPARE(FocusChain::stopNames(screen->window(), screen), stops);
    }

    void wideLeavesTheLogoToTheRail()
    {
        ConnectRig rig;
        rig.start(true, {testConfig(loopServer(1))});
        rig.show({1200, 800});
        auto *header = rig.find<ConnectHeader>(QStringLiteral("connect_header"));
        QTRY_VERIFY(!header->logo()->isVisible());
        QVERIFY(!header->brandName()->isVisible());
        // The same header is watched through the resize, so the logo has to come back by a change
        // of layout and not by a new screen.
        rig.window.resize(400, 760);
        QTRY_VERIFY(header->logo()->isVisible());
        QCOMPARE(header->brandName()->text(), QStringLiteral("Tavrin"));
    }
};

// Supplies main() with a QApplication and runs the private slots. The .moc include after it is
// needed because a Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestConnectScreen)
#include "tst_connect_screen.moc"
