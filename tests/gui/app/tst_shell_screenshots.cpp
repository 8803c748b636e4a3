/*
 * Drives the sign-in gate and the main screen into set states, once per screenshot row, and takes
 * a picture of each; an empty capture fails the test. A row's variant is applied before the rig
 * and the widgets are made, so they are built under it. The rig then steers the states: held or
 * failing secret reads decide what the gate shows, while simulator data and scripted core results
 * feed the main screen. Beside the pictures, the lock and main screen tests check that the
 * expected labels are visible and no text is clipped.
 */
#include "support/app_scope_rig.h"
#include "support/screenshot_rows.h"

#include "app/auth_gate.h"
#include "app/main_screen.h"
#include "l10n/app_localizations.h"
#include "screens/signin/login_screen.h"
#include "sim_state.h"
#include "widgets/badge.h"
#include "widgets/kit_timings.h"
#include "widgets/navigation_item.h"
#include "widgets/navigator.h"

#include <QApplication>
#include <QTest>

// The shell's screens as a user sees them: the gate's progress, the sign-in entry through the
// gate, the PIN lock when the lock cannot be read, and the main screen narrow and wide.
class TstShellScreenshots final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { KitTimings::setCurrent(KitTimings().scaled(0.01)); }

    void gate_data() { addScreenshotRows(true); }
    void gate()
    {
        QFETCH(ScreenshotVariant, variant);
        variant.apply();
        AppScopeRig rig;
        // Held before the gate exists; otherwise start-up could finish reading and the progress
        // screen would be gone before its capture.
        rig.secrets.holdReads = true;
        auto *gate = new AuthGate(rig.scope());
        Navigator window(gate);
        QCOMPARE(gate->screen(), AuthGateScreen::progress);
        QVERIFY(!Screenshots::capture(window, QStringLiteral("gate-progress"), variant).isEmpty());

        // Nobody has signed in on this rig, so once the reads return the gate settles on sign-in.
        // The change comes through the event loop, hence the polling.
        rig.secrets.releaseReads();
        QTRY_COMPARE(gate->screen(), AuthGateScreen::signIn);
        QVERIFY(!Screenshots::capture(window, QStringLiteral("gate-signin"), variant).isEmpty());
        QVERIFY(window.findChild<LoginScreen *>());
    }

    void lockUnreadable_data() { addScreenshotRows(false); }
    void lockUnreadable()
    {
        QFETCH(ScreenshotVariant, variant);
        variant.apply();
        AppScopeRig rig;
        rig.signedIn();
        // The next start reads the session from the store, but not the lock.
        rig.restart();
        // Set before the account is loaded, so that the read of the lock fails. The lock still
        // counts as loaded afterwards: loaded() tells that the attempt has ended, not that it
        // succeeded.
        rig.secrets.failingKeys.insert(QStringLiteral("lock_pin_hash"));
        rig.loadedAccount();
        QTRY_VERIFY(rig.scope().lock().loaded());
        auto *gate = new AuthGate(rig.scope());
        Navigator window(gate);
        QCOMPARE(gate->screen(), AuthGateScreen::pinLockUnread);
        QVERIFY(!Screenshots::capture(window, QStringLiteral("gate-lock-unreadable"), variant)
                     .isEmpty());
        const auto texts = AppLocalizations::current();
        const QStringList shown = Screenshots::visibleTexts(&window);
        QVERIFY(shown.contains(texts->retry()));
        QVERIFY(shown.contains(texts->lockForgotPin()));
        QVERIFY(Screenshots::clippedTexts(&window).isEmpty());
    }

    void mainScreen_data() { addScreenshotRows(true); }
    void mainScreen()
    {
        QFETCH(ScreenshotVariant, variant);
        variant.apply();
        AppScopeRig rig;
        rig.signedIn();
        SimTicket ticket;
        ticket.id = QStringLiteral("t1");
        ticket.accountId = rig.accountId;
        ticket.updatedAt = QDateTime::currentDateTimeUtc();
        ticket.unreadForUser = 3;
        // One ticket of the signed-in account with 3 unread, fetched by the refresh() below, is
        // what makes the account tab's badge show 3.
        rig.sim.state().tickets().append(ticket);

        MainScreen screen(rig.scope());
        screen.resize(variant.size());
        awaitTask(rig.scope().support().refresh());
        QTRY_COMPARE(screen.navigation()->item(MainScreen::accountTab)->badge()->count(), 3);
        QVERIFY(!Screenshots::capture(screen, QStringLiteral("main"), variant).isEmpty());
        QCOMPARE(screen.wide(), variant.wide);
        const auto texts = AppLocalizations::current();
        const QStringList shown = Screenshots::visibleTexts(&screen);
        for (const QString &label :
             {texts->tabServers(), texts->tabRoutes(), texts->tabAccount(), texts->tabSettings()})
            QVERIFY2(shown.contains(label), qPrintable(label));
        if (variant.wide)
            QVERIFY(shown.contains(texts->appTitle()));
        QVERIFY(Screenshots::clippedTexts(&screen).isEmpty());

        // Another tab with the status bar showing a failed connect.
        rig.core.scriptResult(QStringLiteral("TavrinStartDesktopVPN"), QStringLiteral("refused"));
        // Both start calls are refused, so connect() ends in the error state whichever of them the
        // tunnel holder uses.
        rig.core.scriptResult(QStringLiteral("TavrinStartTunnel"), QStringLiteral("refused"));
        TunnelConfig::Fields f;
        f.server = QStringLiteral("127.0.0.1:19001");
        f.sni = QStringLiteral("sni.test");
        f.psk = QStringLiteral("secret-psk");
        f.userId = QStringLiteral("uid");
        f.listen = QStringLiteral("127.0.0.1:0");
        TunnelProvider &tunnel = rig.scope().tunnel();
        awaitTask(tunnel.addConfig(TunnelConfig(std::move(f))));
        awaitTask(tunnel.selectConfig(0));
        awaitTask(tunnel.connect());
        QCOMPARE(tunnel.state(), TunnelState::error);
        awaitTask(screen.selectTab(MainScreen::settingsTab));
        // The error state is there once connect() has been awaited, but the bar may get its height
        // later, so the capture waits until it takes up room.
        QTRY_VERIFY(screen.statusBar()->height() > 0);
        QVERIFY(
            !Screenshots::capture(screen, QStringLiteral("main-status-error"), variant).isEmpty());
    }
};

QTEST_MAIN(TstShellScreenshots)
#include "tst_shell_screenshots.moc"
