#include "support/app_scope_rig.h"

#include "app/auth_gate.h"
#include "app/main_screen.h"
#include "app/tavrin_app.h"
#include "banners/connection_status_bar.h"
#include "screens/signin/login_screen.h"
#include "util/async.h"
#include "widgets/kit_timings.h"
#include "widgets/navigation_item.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

// The whole shell in its window: signed in through the account holder against the in-process
// simulated control plane, connected and disconnected through the stand-in core.
class TstShellEndToEnd final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { KitTimings::setCurrent(KitTimings().scaled(0.05)); }

    void signInConnectAndDisconnect()
    {
        AppScopeRig rig;
        QVERIFY(rig.started);
        rig.accountId = rig.sim.addEmailAccount(AppScopeRig::email(), AppScopeRig::password());
        TavrinApp app(rig.scope());
        app.resize(1280, 800);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        QCOMPARE(app.windowTitle(), QStringLiteral("Tavrin"));
        // The host's verification prompt belongs to this window.
        QCOMPARE(rig.authenticator.ownerWindow, quintptr(app.winId()));

        QTRY_COMPARE(app.gate()->screen(), AuthGateScreen::signIn);
        QVERIFY(app.findChild<LoginScreen *>());
        AccountProvider &account = rig.scope().account();
        QVERIFY(awaitTask(
            account.login(AppScopeRig::email(), QStringLiteral("en"), AppScopeRig::password())));
        QTRY_COMPARE(app.gate()->screen(), AuthGateScreen::main);
        auto *main = app.findChild<MainScreen *>();
        QVERIFY(main);
        QVERIFY(main->wide());

        // The binder hands the account's nodes to the tunnel holder, which selects one.
        TunnelProvider &tunnel = rig.scope().tunnel();
        QTRY_VERIFY_WITH_TIMEOUT(!tunnel.configs().isEmpty(), 5000);
        QTRY_VERIFY(tunnel.activeConfig().has_value());
        QCOMPARE(tunnel.state(), TunnelState::disconnected);

        // On another tab the status bar shows the attempt while the core is still starting.
        awaitTask(main->selectTab(MainScreen::routesTab));
        rig.core.hold(QStringLiteral("TavrinStartDesktopVPN"));
        rig.core.hold(QStringLiteral("TavrinStartTunnel"));
        startDetached(tunnel.toggle(), QStringLiteral("test connect"));
        QTRY_COMPARE(tunnel.state(), TunnelState::connecting);
        QTRY_VERIFY(main->statusBar()->content().has_value());
        QCOMPARE(main->statusBar()->content()->tone, ConnectionStatusBarContent::Tone::progress);
        QTRY_VERIFY(main->statusBar()->height() > 0);
        rig.core.release(QStringLiteral("TavrinStartDesktopVPN"));
        rig.core.release(QStringLiteral("TavrinStartTunnel"));
        QTRY_COMPARE_WITH_TIMEOUT(tunnel.state(), TunnelState::connected, 5000);
        QTRY_VERIFY(!main->statusBar()->content().has_value());

        // Statistics arrive from the core.
        QTRY_VERIFY_WITH_TIMEOUT(tunnel.stats().has_value(), 3000);
        QVERIFY(tunnel.connectedSince().has_value());

        awaitTask(tunnel.disconnect());
        QCOMPARE(tunnel.state(), TunnelState::disconnected);
        QVERIFY(!tunnel.stats().has_value() || tunnel.stats()->bytesUp >= 0);

        // Signing out returns to the sign-in screen.
        awaitTask(account.logout());
        QTRY_COMPARE(app.gate()->screen(), AuthGateScreen::signIn);
        rig.drain();
    }

    // One password sign-in in the window, of an account with a partner brand (whose accent
    // restyles the window): each record is asked for once.
    void oneSignInAsksForEachRecordOnce()
    {
        AppScopeRig rig;
        QVERIFY(rig.started);
        rig.sim.addEmailAccount(AppScopeRig::email(), AppScopeRig::password());
        rig.sim.usePartnerBrand(true);
        TavrinApp app(rig.scope());
        app.resize(1280, 800);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        QTRY_COMPARE(app.gate()->screen(), AuthGateScreen::signIn);
        rig.drain();
        rig.sim.clearJournal();

        auto *email = app.findChild<QLineEdit *>(QStringLiteral("login-email"));
        auto *password = app.findChild<QLineEdit *>(QStringLiteral("login-password"));
        QVERIFY(email && password);
        QTest::keyClicks(email, AppScopeRig::email());
        QTest::keyClicks(password, AppScopeRig::password());
        QTest::mouseClick(app.findChild<QAbstractButton *>(QStringLiteral("login-submit")),
                          Qt::LeftButton);
        QTRY_COMPARE(app.gate()->screen(), AuthGateScreen::main);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.scope().tunnel().configs().isEmpty(), 5000);
        QTRY_VERIFY(rig.scope().brand().brand().isPartner());
        rig.drain();

        const QStringList requests = rig.requests();
        QCOMPARE(requests.first(), QStringLiteral("POST /v1/auth/login"));
        QCOMPARE(requests.at(1), QStringLiteral("GET /v1/me"));
        QCOMPARE(requests.count(QStringLiteral("GET /v1/me/branding")), 1);
        // After the account record, in an order the answers decide: each once.
        QStringList rest = requests.mid(2);
        rest.sort();
        // The location tree too, so that the servers have their names at once.
        const QStringList once{QStringLiteral("GET /v1/locations"),
                               QStringLiteral("GET /v1/me/announcements"),
                               QStringLiteral("GET /v1/me/billing/subscription"),
                               QStringLiteral("GET /v1/me/branding"),
                               QStringLiteral("GET /v1/me/config"),
                               QStringLiteral("GET /v1/me/config/stream"),
                               QStringLiteral("GET /v1/me/locations"),
                               QStringLiteral("GET /v1/public/updates/linux"),
                               QStringLiteral("GET /v1/support/unread-count")};
        QCOMPARE(rest, once);
    }
};

QTEST_MAIN(TstShellEndToEnd)
#include "tst_shell_end_to_end.moc"
