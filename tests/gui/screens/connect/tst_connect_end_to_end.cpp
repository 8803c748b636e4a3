#include "app/auth_gate.h"
#include "app/main_screen.h"
#include "app/tavrin_app.h"
#include "screens/connect/connect_screen.h"
#include "widgets/kit_timings.h"
#include "widgets/label.h"

#include "support/app_scope_rig.h"
#include "support/screenshot.h"

#include <QAbstractButton>
#include <QApplication>

// The real client on the simulated control plane: signed in through the account holder, the
// connect screen's power button connects through the stand-in core and disconnects again.
class TestConnectEndToEnd final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { KitTimings::setCurrent(KitTimings().scaled(0.05)); }

    void powerButtonConnectsAndDisconnects()
    {
        AppScopeRig rig;
        QVERIFY(rig.started);
        rig.signedIn();
        TavrinApp app(rig.scope());
        app.resize(400, 760);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        QTRY_COMPARE(app.gate()->screen(), AuthGateScreen::main);
        // The frame may rebuild its screens (a theme or language change): look them up afresh.
        const auto screen = [&app] {
            return app.findChild<ConnectScreen *>();
        };
        const auto text = [&screen](const char *name) {
            const auto *label =
                screen() ? screen()->findChild<Label *>(QLatin1String(name)) : nullptr;
            return label ? label->text() : QString();
        };
        const auto press = [&screen] {
            qobject_cast<QAbstractButton *>(screen()->powerButton())->click();
        };
        QTRY_VERIFY(screen());
        TunnelProvider &tunnel = rig.scope().tunnel();
        // The binder hands the account's nodes over and one is selected.
        QTRY_VERIFY_WITH_TIMEOUT(tunnel.activeConfig().has_value(), 5000);
        QTRY_COMPARE(text("connect_state_text"), QStringLiteral("Not connected"));
        QTRY_VERIFY(screen()->findChild<QWidget *>(QStringLiteral("trust_card"))->isVisible());

        press();
        QTRY_COMPARE_WITH_TIMEOUT(tunnel.state(), TunnelState::connected, 5000);
        QTRY_COMPARE(text("connect_state_text"), QStringLiteral("Connected"));
        QVERIFY(screen()->uptimeTickerRunning());
        // The first statistics frame replaces the dashes.
        QTRY_VERIFY_WITH_TIMEOUT(!text("session_traffic").contains(QStringLiteral("—")), 3000);

        press();
        QTRY_COMPARE_WITH_TIMEOUT(tunnel.state(), TunnelState::disconnected, 5000);
        QTRY_COMPARE(text("connect_state_text"), QStringLiteral("Not connected"));
        QCOMPARE(text("session_traffic"), QStringLiteral("↑ —     ↓ —"));
        QVERIFY(!screen()->uptimeTickerRunning());

        awaitTask(rig.scope().account().logout());
        QTRY_COMPARE(app.gate()->screen(), AuthGateScreen::signIn);
        rig.drain();
    }

    // The connect tab inside the main screen: the rail with the logo tile when wide, the bottom
    // bar when narrow.
    void mainScreenScreenshots()
    {
        AppScopeRig rig;
        QVERIFY(rig.started);
        rig.signedIn();
        // Without the binder, one server of the account's location list is saved by hand.
        const QList<LocationCountry> tree = awaitTask(rig.scope().account().ensureLocations());
        QVERIFY(!tree.isEmpty() && !tree.constFirst().cities.isEmpty());
        TunnelConfig::Fields fields;
        fields.server = tree.constFirst().cities.constFirst().servers.constFirst().host;
        awaitTask(rig.scope().tunnel().addConfig(TunnelConfig(std::move(fields))));
        for (const ScreenshotVariant &variant : Screenshots::variants(true)) {
            variant.apply();
            MainScreen screen(rig.scope());
            const QString file =
                Screenshots::capture(screen, QStringLiteral("connect_main"), variant);
            QVERIFY(!file.isEmpty());
            QVERIFY(screen.findChild<ConnectScreen *>());
            if (variant.wide)
                QVERIFY(screen.rail()->findChild<QWidget *>(QStringLiteral("logo_mark")));
        }
        ScreenshotVariant{}.apply();
        rig.drain();
    }
};

QTEST_MAIN(TestConnectEndToEnd)
#include "tst_connect_end_to_end.moc"
