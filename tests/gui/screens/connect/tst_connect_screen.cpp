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

#include "connect_rig.h"
#include "support/screenshot.h"

#include <QApplication>
#include <QClipboard>

namespace {
QString labelText(ConnectRig &rig, const QString &name)
{
    const auto *label = rig.find<QLabel>(name);
    return label ? label->text() : QStringLiteral("<none>");
}

void press(ConnectRig &rig)
{
    auto *button = qobject_cast<QAbstractButton *>(rig.screen->powerButton());
    QVERIFY(button);
    button->click();
}
} // namespace

class TestConnectScreen final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ScreenshotVariant{}.apply(); }

    void pressConnectsShowsFiguresAndDisconnects()
    {
        ConnectRig rig;
        rig.start(true, {testConfig(loopServer(1))});
        ConnectScreen &screen = rig.show();
        QCOMPARE(labelText(rig, QStringLiteral("connect_state_text")),
                 QStringLiteral("Not connected"));
        QCOMPARE(labelText(rig, QStringLiteral("session_uptime")), QStringLiteral("--:--:--"));
        QVERIFY(rig.find<TrustCard>(QStringLiteral("trust_card"))->isVisible());
        QVERIFY(!screen.uptimeTickerRunning());

        press(rig);
        QTRY_COMPARE(rig.tunnel().state(), TunnelState::connected);
        QStringList frames;
        for (int i = 0; i < 50; ++i)
            frames.append(QStringLiteral(
                R"({"bytes_up":1023,"bytes_down":1024,"connected":true,"conn_state":"connected",)"
                R"("transport":"quic"})"));
        rig.tunnels.core.queueStats(frames);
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

    void errorShowsTheLineCopiesItAndPressReconnects()
    {
        ConnectRig rig;
        rig.start(true, {testConfig(loopServer(1))});
        rig.show();
        rig.tunnels.core.scriptResult(QStringLiteral("TavrinStartDesktopVPN"),
                                      QStringLiteral("handshake refused by 127.0.0.1"));
        press(rig);
        QTRY_COMPARE(rig.tunnel().state(), TunnelState::error);
        QCOMPARE(labelText(rig, QStringLiteral("connect_state_text")), QStringLiteral("Error"));
        auto *line = rig.find<ErrorLine>(QStringLiteral("connect_error_line"));
        QTRY_VERIFY(line->isVisible());
        QVERIFY(line->errorText().contains(QStringLiteral("handshake refused")));
        line->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), *rig.tunnel().lastError());
        QTRY_COMPARE(rig.snack->currentText(), QStringLiteral("Copied"));

        // With a selection, a press from the error state connects again (the scripted failure
        // was for one call only).
        press(rig);
        QTRY_COMPARE(rig.tunnel().state(), TunnelState::connected);
        QVERIFY(!line->isVisible());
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
        chip->click();
        QCOMPARE(rig.locationsOpened, 2);
        QVERIFY(!screen.uptimeTickerRunning());
    }

    void nothingSavedAndSignedInRefreshesTheServers()
    {
        ConnectRig rig;
        rig.start(true, {});
        rig.show();
        rig.accounts.sim.clearJournal();
        press(rig);
        QCOMPARE(rig.snack->currentText(), QStringLiteral("No servers yet"));
        // The simulator's account has servers: the refresh reports them.
        QTRY_VERIFY(rig.snack->currentText().endsWith(QStringLiteral("servers updated")));
        QVERIFY(!rig.accounts.requests().isEmpty());
        QCOMPARE(rig.tunnels.count(QStringLiteral("TavrinStartDesktopVPN")), 0);
    }

    void signedInShowsTheInviteChipThatPulsesUnlessMotionIsReduced()
    {
        ConnectRig rig;
        rig.start(true, {testConfig(loopServer(1))});
        rig.show();
        auto *chip = rig.find<InviteChip>(QStringLiteral("invite_chip"));
        QVERIFY(chip->isVisible());
        QVERIFY(rig.find<IconButton>(QStringLiteral("connect_link_device"))->isVisible());
        QTRY_VERIFY(rig.motion.loaded());
        QVERIFY(chip->pulse().running());
        rig.motionReader.announce(true);
        QTRY_VERIFY(!chip->pulse().running());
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
        QTRY_VERIFY(!rig.brand->brand().isPartner());
        QTRY_VERIFY(qobject_cast<LogoPowerButton *>(screen.powerButton()));
    }

    void wideLeavesTheLogoToTheRail()
    {
        ConnectRig rig;
        rig.start(true, {testConfig(loopServer(1))});
        rig.show({1200, 800});
        auto *header = rig.find<ConnectHeader>(QStringLiteral("connect_header"));
        QTRY_VERIFY(!header->logo()->isVisible());
        QVERIFY(!header->brandName()->isVisible());
        rig.window.resize(400, 760);
        QTRY_VERIFY(header->logo()->isVisible());
        QCOMPARE(header->brandName()->text(), QStringLiteral("Tavrin"));
    }
};

QTEST_MAIN(TestConnectScreen)
#include "tst_connect_screen.moc"
