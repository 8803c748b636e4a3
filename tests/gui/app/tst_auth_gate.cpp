#include "support/app_scope_rig.h"

#include "app/account_config_binder.h"
#include "app/apply_language.h"
#include "app/auth_gate.h"
#include "app/main_screen.h"
#include "screens/signin/login_screen.h"
#include "widgets/kit_timings.h"
#include "widgets/navigator.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

Q_DECLARE_METATYPE(AuthGateScreen)

namespace {

const QString kPinHash = QStringLiteral("lock_pin_hash");

// The gate as the window shows it: under a navigator.
struct GateWindow
{
    explicit GateWindow(AppScope &scope, ShellScreens screens = ShellScreens::standard())
        : gate(new AuthGate(scope, std::move(screens)))
        , navigator(gate)
    {
        navigator.resize(400, 760);
        navigator.show();
    }
    AuthGate *gate;
    Navigator navigator;
};

} // namespace

class TstAuthGate final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        KitTimings::setCurrent(KitTimings().scaled(0.01));
        applyLanguage(QStringLiteral("en"));
    }

    void firstStartShowsProgressThenSignIn()
    {
        AppScopeRig rig;
        rig.secrets.holdReads = true; // the stored session is still being read
        GateWindow window(rig.scope());
        QCOMPARE(window.gate->screen(), AuthGateScreen::progress);
        QVERIFY(window.gate->findChild<QWidget *>(QStringLiteral("gate_progress")));
        rig.secrets.releaseReads();
        QTRY_COMPARE(window.gate->screen(), AuthGateScreen::signIn);
        QVERIFY(qobject_cast<LoginScreen *>(window.gate->current()));
    }

    void signingInThroughTheGateShowsTheMainScreen()
    {
        AppScopeRig rig;
        rig.sim.addEmailAccount(AppScopeRig::email(), AppScopeRig::password());
        GateWindow window(rig.scope());
        QTRY_COMPARE(window.gate->screen(), AuthGateScreen::signIn);
        auto *login = qobject_cast<LoginScreen *>(window.gate->current());
        QVERIFY(login);
        QSignalSpy changes(window.gate, &AuthGate::screenChanged);

        // The sign-in stores a session; the gate switches by itself.
        QVERIFY(awaitTask(rig.scope().account().login(AppScopeRig::email(), QStringLiteral("en"),
                                                      AppScopeRig::password())));
        QTRY_COMPARE(window.gate->screen(), AuthGateScreen::main);
        QCOMPARE(changes.size(), 1);
        auto *binder = qobject_cast<AccountConfigBinder *>(window.gate->current());
        QVERIFY(binder);
        QVERIFY(qobject_cast<MainScreen *>(binder->child()));

        // Signing out returns to the sign-in screen.
        awaitTask(rig.scope().account().logout());
        QTRY_COMPARE(window.gate->screen(), AuthGateScreen::signIn);
        rig.drain();
    }

    void storedSessionWithoutPinGoesToTheMainScreen()
    {
        AppScopeRig rig;
        rig.signedIn();
        GateWindow window(rig.scope());
        QTRY_COMPARE(window.gate->screen(), AuthGateScreen::main);
    }

    void lockedWithPinShowsTheLockThenTheMainScreen()
    {
        AppScopeRig rig;
        rig.signedIn();
        LockProvider &lock = rig.scope().lock();
        QTRY_VERIFY(lock.loaded());
        QVERIFY(awaitTask(lock.setPin(QStringLiteral("1234"))));
        lock.lockNow();

        int built = 0;
        ShellScreens screens;
        screens.pinLock = [&built](AppScope &) {
            ++built;
            auto *page = new QWidget;
            page->setObjectName(QStringLiteral("supplied_lock"));
            return page;
        };
        GateWindow window(rig.scope(), screens);
        QCOMPARE(window.gate->screen(), AuthGateScreen::pinLock);
        QCOMPARE(window.gate->current()->objectName(), QStringLiteral("supplied_lock"));
        QCOMPARE(built, 1);

        QVERIFY(awaitTask(lock.tryUnlockWithPin(QStringLiteral("1234"))));
        QTRY_COMPARE(window.gate->screen(), AuthGateScreen::main);
    }

    void theShellsOwnLockScreenUnlocks()
    {
        AppScopeRig rig;
        rig.signedIn();
        LockProvider &lock = rig.scope().lock();
        QTRY_VERIFY(lock.loaded());
        QVERIFY(awaitTask(lock.setPin(QStringLiteral("1234"))));
        lock.lockNow();
        GateWindow window(rig.scope());
        QCOMPARE(window.gate->screen(), AuthGateScreen::pinLock);
        auto *field = window.gate->findChild<QLineEdit *>(QStringLiteral("pin_lock_field"));
        QVERIFY(field);
        QTest::keyClicks(field, QStringLiteral("9999"));
        QTest::keyClick(field, Qt::Key_Return);
        auto *error = window.gate->findChild<QWidget *>(QStringLiteral("pin_lock_error"));
        QTRY_VERIFY(error->isVisible());
        QCOMPARE(window.gate->screen(), AuthGateScreen::pinLock);
        QTest::keyClicks(field, QStringLiteral("1234"));
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE(window.gate->screen(), AuthGateScreen::main);
    }

    void anUnreadableLockFailsClosedUntilItCanBeRead_data()
    {
        QTest::addColumn<bool>("pinSet");
        QTest::addColumn<AuthGateScreen>("afterRetry");
        QTest::newRow("PIN set") << true << AuthGateScreen::pinLock;
        QTest::newRow("no PIN") << false << AuthGateScreen::main;
    }

    void anUnreadableLockFailsClosedUntilItCanBeRead()
    {
        QFETCH(bool, pinSet);
        QFETCH(AuthGateScreen, afterRetry);
        AppScopeRig rig;
        rig.signedIn();
        LockProvider &lock = rig.scope().lock();
        QTRY_VERIFY(lock.loaded());
        if (pinSet)
            QVERIFY(awaitTask(lock.setPin(QStringLiteral("1234"))));
        // The store answers for the session but not for the lock.
        rig.secrets.failingKeys.insert(kPinHash);
        awaitTask(lock.load());
        QVERIFY(lock.storeUnreadable());
        QVERIFY(rig.scope().account().session());

        GateWindow window(rig.scope());
        QCOMPARE(window.gate->screen(), AuthGateScreen::pinLockUnread);
        QVERIFY(!window.gate->findChild<MainScreen *>());
        auto *retry = window.gate->findChild<QPushButton *>(QStringLiteral("pin_lock_retry"));
        QVERIFY(retry);
        QVERIFY(window.gate->findChild<QPushButton *>(QStringLiteral("pin_lock_forgot")));

        // Reading again while the store still refuses keeps the lock.
        retry->click();
        QTest::qWait(20);
        QCOMPARE(window.gate->screen(), AuthGateScreen::pinLockUnread);

        rig.secrets.failingKeys.clear();
        retry = window.gate->findChild<QPushButton *>(QStringLiteral("pin_lock_retry"));
        retry->click();
        QTRY_COMPARE(window.gate->screen(), afterRetry);
    }

    void forgotPinSignsOutOfAnUnreadableLock()
    {
        AppScopeRig rig;
        rig.signedIn();
        LockProvider &lock = rig.scope().lock();
        QTRY_VERIFY(lock.loaded());
        rig.secrets.failingKeys.insert(kPinHash);
        awaitTask(lock.load());
        GateWindow window(rig.scope());
        QCOMPARE(window.gate->screen(), AuthGateScreen::pinLockUnread);
        window.gate->findChild<QPushButton *>(QStringLiteral("pin_lock_forgot"))->click();
        QTRY_COMPARE(window.gate->screen(), AuthGateScreen::signIn);
        rig.drain();
    }

    void aFailedConnectWhileSignedInIsReported()
    {
        AppScopeRig rig;
        rig.signedIn();
        GateWindow window(rig.scope());
        QTRY_COMPARE(window.gate->screen(), AuthGateScreen::main);
        TunnelProvider &tunnel = rig.scope().tunnel();
        // The binder hands the account's configurations to the tunnel holder.
        QTRY_VERIFY_WITH_TIMEOUT(!tunnel.configs().isEmpty(), 5000);
        QTRY_VERIFY(tunnel.activeConfig().has_value());
        const TunnelConfig dialled = *tunnel.activeConfig();
        rig.sim.clearJournal();
        rig.core.scriptResult(QStringLiteral("TavrinStartDesktopVPN"), QStringLiteral("refused"));
        rig.core.scriptResult(QStringLiteral("TavrinStartTunnel"), QStringLiteral("refused"));
        awaitTask(tunnel.connect());
        QCOMPARE(tunnel.state(), TunnelState::error);
        QTRY_VERIFY(rig.requests().filter(QStringLiteral("client-errors")).size() == 1);
        const SimJournalEntry report = [&rig] {
            for (const SimJournalEntry &e : rig.sim.journal()) {
                if (e.path.contains(QStringLiteral("client-errors")))
                    return e;
            }
            return SimJournalEntry();
        }();
        QVERIFY(report.body.contains(dialled.server().toUtf8()));
        QVERIFY(report.body.contains("refused"));
    }
};

QTEST_MAIN(TstAuthGate)
#include "tst_auth_gate.moc"
