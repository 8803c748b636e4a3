/*
 * Renders the connect screen in its various states and in each look that Screenshots::variants
 * gives, saves the pictures and fails on a text that is cut off. A case first brings its rig into
 * one state; captureAll() then rebuilds the screen for each look over the same tunnel and account,
 * so that state has to hold through the whole run. One case works differently: it switches the
 * look of a screen on display and compares it pixel by pixel with a newly built one.
 */
#include "l10n/app_localizations.h"
#include "screens/connect/trust_card.h"
#include "widgets/label.h"

#include "connect_rig.h"
#include "support/screenshot.h"

#include <QApplication>
#include <QImage>

namespace {
// A configuration for the first server of the simulator's location list, so the trust card and
// the location chip name its country and city.
TunnelConfig firstLocation(AccountProvider &account)
{
    // Needs a rig that has been started, as the list comes from the account. Cities without
    // servers are passed over, and the first server in list order wins.
    const QList<LocationCountry> tree = awaitTask(account.ensureLocations());
    for (const LocationCountry &country : tree)
        for (const LocationCity &city : country.cities)
            if (!city.servers.isEmpty())
                return testConfig(city.servers.constFirst().host);
    // Reached only when no city in the list has a server; the case can still run, but over a loop
    // server instead of a listed one.
    return testConfig(loopServer(1));
}

// Captures the screen over the rig's holders in every look; each look gets a screen built in it.
void captureAll(ConnectRig &rig, const QString &name, const std::function<void()> &before = {})
{
    for (const ScreenshotVariant &variant : Screenshots::variants(true)) {
        variant.apply();
        // The look is applied before this, so the next screen is built in it. The old screen goes
        // first because show() puts its successor into `rig.screen`.
        delete rig.screen;
        ConnectScreen &screen = rig.show(variant.size());
        // The hook finds the new screen in `rig.screen` and runs ahead of the refresh, so anything
        // it changes would still reach the picture.
        if (before)
            before();
        screen.refresh();
        const QString file = Screenshots::capture(rig.window, name, variant);
        // A failed check leaves this function, and the remaining looks are then not captured.
        QVERIFY2(!file.isEmpty(), qPrintable(name));
        const auto *state = screen.findChild<Label *>(QStringLiteral("connect_state_text"));
        QVERIFY(state && !state->text().isEmpty());
        const QStringList clipped = Screenshots::clippedTexts(&screen);
        QVERIFY2(clipped.isEmpty(), qPrintable(variant.suffix() + u' ' + clipped.join(u',')));
    }
}
} // namespace

class TestConnectScreenshots final : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each case, not once: captureAll() leaves the last look applied, and the next rig
    // must not start in it.
    void init() { ScreenshotVariant{}.apply(); }

    // A screen switched while shown looks exactly like one built in the new look.
    void liveSwitchMatchesAFreshStart_data()
    {
        QTest::addColumn<ScreenshotVariant>("variant");
        QTest::newRow("light-fa") << ScreenshotVariant{ThemeBrightness::light, u"fa"_qs, false};
        QTest::newRow("dark-fa") << ScreenshotVariant{ThemeBrightness::dark, u"fa"_qs, false};
    }
    void liveSwitchMatchesAFreshStart()
    {
        QFETCH(ScreenshotVariant, variant);
        ConnectRig rig;
        // The invite chip pulses by the real clock: held still, the two grabs show the same phase.
        rig.motionReader.value = true;
        // Started with nothing saved, because the server to add is picked from the account's own
        // location list.
        rig.start(true, {});
        awaitTask(rig.tunnel().addConfig(firstLocation(rig.account())));
        ConnectScreen *shown = &rig.show(variant.size());
        // Reduced motion takes effect once the preference has been read; a grab before that could
        // catch the chip in mid-pulse.
        QTRY_VERIFY(rig.motion.loaded());
        Screenshots::settle(50);
        variant.apply();
        Screenshots::settle(50);
        // The switch must have kept the same screen object. With a rebuilt one, the comparison
        // would say nothing about switching live.
        QCOMPARE(rig.screen, shown);
        const QImage live = rig.window.grab().toImage();
        Screenshots::save(live, QStringLiteral("connect-live"), variant.suffix());
        QVERIFY(Screenshots::clippedTexts(shown).isEmpty());

        delete rig.screen;
        rig.show(variant.size());
        Screenshots::settle(50);
        const QImage fresh = rig.window.grab().toImage();
        // Both pictures are saved ahead of the comparison, so they are there to look at when it
        // fails.
        Screenshots::save(fresh, QStringLiteral("connect-fresh"), variant.suffix());
        const QRect area = Screenshots::differingArea(live, fresh);
        QVERIFY2(area.isEmpty(), qPrintable(QStringLiteral("%1 pixels differ in %2,%3 %4x%5")
                                                .arg(Screenshots::differingPixels(live, fresh))
                                                .arg(area.x())
                                                .arg(area.y())
                                                .arg(area.width())
                                                .arg(area.height())));
    }

    void disconnected()
    {
        ConnectRig rig;
        rig.start(true, {});
        const TunnelConfig config = firstLocation(rig.account());
        awaitTask(rig.tunnel().addConfig(config));
        captureAll(rig, QStringLiteral("connect_disconnected"));
    }

    void connecting()
    {
        ConnectRig rig;
        // The held start must outlast every look's capture.
        rig.tunnels.timings.startLimit = std::chrono::minutes(1);
        rig.start(true, {});
        awaitTask(rig.tunnel().addConfig(firstLocation(rig.account())));
        // The start call does not return until release(), which keeps the tunnel connecting while
        // the looks are captured.
        rig.tunnels.core.hold(QStringLiteral("TavrinStartDesktopVPN"));
        // The task is kept and not awaited, since it cannot finish while the start is held.
        auto attempt = rig.tunnel().connect();
        QTRY_COMPARE(rig.tunnel().state(), TunnelState::connecting);
        captureAll(rig, QStringLiteral("connect_connecting"));
        // Still connecting after the last look, so the start limit did not end the attempt partway
        // through the captures.
        QCOMPARE(rig.tunnel().state(), TunnelState::connecting);
        rig.tunnels.core.release(QStringLiteral("TavrinStartDesktopVPN"));
        // Comes after the release, without which it would wait on the held call, and ends the
        // attempt while the rig still exists.
        awaitTask(std::move(attempt));
    }

    void connectedWithFiguresAndTrustCard()
    {
        ConnectRig rig;
        rig.start(true, {});
        awaitTask(rig.tunnel().addConfig(firstLocation(rig.account())));
        awaitTask(rig.tunnel().pingAllServers());
        // Equal frames keep the figures the same from look to look. 48234496 bytes is 46 * 1024 *
        // 1024, and 1395864371 is about 1.3 * 1024^3, so the two figures differ in unit.
        QStringList frames;
        for (int i = 0; i < 400; ++i)
            frames.append(
                QStringLiteral(R"({"bytes_up":48234496,"bytes_down":1395864371,"connected":true,)"
                               R"("conn_state":"connected","transport":"tls"})"));
        rig.tunnels.core.queueStats(frames);
        awaitTask(rig.tunnel().connect());
        QCOMPARE(rig.tunnel().state(), TunnelState::connected);
        // Being connected does not yet mean that a frame has been read; without this wait the
        // first looks could lack the figures.
        QTRY_VERIFY(rig.tunnel().stats().has_value());
        rig.tunnels.clock.advance((3600 + 2 * 60 + 3) * 1000);
        // The label is looked up through `rig.screen` each time, since captureAll() deletes the
        // screen between looks.
        captureAll(rig, QStringLiteral("connect_connected"), [&] {
            const auto *uptime = rig.screen->findChild<Label *>(QStringLiteral("session_uptime"));
            QVERIFY(uptime);
        });
        QVERIFY(rig.screen->findChild<TrustCard *>()->isVisible());
        awaitTask(rig.tunnel().disconnect());
    }

    void error()
    {
        ConnectRig rig;
        rig.start(true, {});
        awaitTask(rig.tunnel().addConfig(firstLocation(rig.account())));
        rig.tunnels.core.scriptResult(
            QStringLiteral("TavrinStartDesktopVPN"),
            QStringLiteral("tls handshake with the server failed: connection reset by peer"));
        // A refused start does not surface as an exception here: the task ends normally, and the
        // failure is read from the state.
        awaitTask(rig.tunnel().connect());
        QCOMPARE(rig.tunnel().state(), TunnelState::error);
        captureAll(rig, QStringLiteral("connect_error"));
    }

    void partnerBrand()
    {
        ConnectRig rig;
        rig.accounts.sim.usePartnerBrand(true);
        rig.start(true, {});
        awaitTask(rig.tunnel().addConfig(firstLocation(rig.account())));
        // Without the wait the first looks could be captured while the built-in brand is still in
        // place.
        QTRY_VERIFY(rig.brand->brand().isPartner());
        captureAll(rig, QStringLiteral("connect_partner"));
    }

    void signedOut()
    {
        ConnectRig rig;
        rig.start(false, {});
        captureAll(rig, QStringLiteral("connect_signed_out"));
    }
};

QTEST_MAIN(TestConnectScreenshots)
#include "tst_connect_screenshots.moc"
