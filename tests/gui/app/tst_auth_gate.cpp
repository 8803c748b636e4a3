/*
 * Drives a real AuthGate inside a Navigator and checks which screen it shows as the account, the
 * lock and the secure store change. Each test makes its own AppScopeRig before the GateWindow, so
 * the window is destroyed before the scope it was built on. State then changes through the scope's
 * providers, the rig's store switches or clicks on widgets found by object name, and the gate has
 * to follow by itself. Results that arrive through the event loop are polled with the QTRY macros;
 * a plain QCOMPARE marks what must already hold.
 */
#include "support/app_scope_rig.h"

#include "app/account_config_binder.h"
#include "app/apply_language.h"
#include "app/auth_gate.h"
#include "app/main_screen.h"
#include "screens/onboarding/onboarding_host.h"
#include "screens/signin/login_screen.h"
#include "screens/signin/passphrase_signup_screen.h"
#include "widgets/bottom_sheet.h"
#include "widgets/dialogs.h"
#include "widgets/kit_timings.h"
#include "widgets/navigator.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

// The enum travels inside QVariant here, both as a test data column and as the screenChanged
// argument that QSignalSpy records.
Q_DECLARE_METATYPE(AuthGateScreen)

namespace {

// Making this one key fail leaves the lock unreadable while the stored session can still be read.
const QString kPinHash = QStringLiteral("lock_pin_hash");

// The gate as the window shows it: under a navigator.
struct GateWindow
{
    // Members are initialised in declaration order, so gate has to stay declared above navigator,
    // which takes the pointer in its constructor.
    explicit GateWindow(AppScope &scope, ShellScreens screens = ShellScreens::standard())
        : gate(new AuthGate(scope, std::move(screens)))
        , navigator(gate)
    {
        navigator.resize(400, 760);
        // isVisible() is true only when the ancestors are shown too, so the visibility checks in
        // the tests depend on this.
        navigator.show();
    }
    AuthGate *gate;
    Navigator navigator;
};

// Signed in, with the PIN "1234" set and the lock engaged.
LockProvider &signedInAndLocked(AppScopeRig &rig)
{
    rig.signedIn();
    LockProvider &lock = rig.scope().lock();
    // The PIN is set only after the holder has loaded. A failure here warns instead of using
    // QVERIFY, whose bare return does not compile in a function that returns a value.
    if (!QTest::qWaitFor([&lock] { return lock.loaded(); }))
        qWarning("the lock holder did not load");
    if (!awaitTask(lock.setPin(QStringLiteral("1234"))))
        qWarning("the PIN was not set");
    lock.lockNow();
    return lock;
}

// Signed in during an earlier run whose session the secure store still holds, and started again
// with a store that answers for the session but not for the lock.
void startedWithAStoredSessionAndAnUnreadableLock(AppScopeRig &rig, bool pinSet)
{
    rig.signedIn();
    LockProvider &lock = rig.scope().lock();
    if (!QTest::qWaitFor([&lock] { return lock.loaded(); }))
        qWarning("the lock holder did not load");
    // Written while the store still works, so with pinSet a PIN really is stored behind the read
    // that fails later.
    if (pinSet && !awaitTask(lock.setPin(QStringLiteral("1234"))))
        qWarning("the PIN was not set");
    // The lock reference was taken from the scope before the restart, so nothing below uses it.
    rig.restart();
    rig.secrets.failingKeys.insert(kPinHash);
    AccountProvider &account = rig.loadedAccount();
    // Both halves matter: a session that did not come from the store would let the gate go on to
    // the main screen despite the unreadable lock.
    if (!account.session() || !account.sessionReadFromSecureStore())
        qWarning("the session was not read from the store");
}

} // namespace

class TstAuthGate final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Set once for the whole run. At a hundredth of the normal timings a 300 ms transition
        // would take 3 ms, well inside the fixed 20 ms waits used below.
        KitTimings::setCurrent(KitTimings().scaled(0.01));
        applyLanguage(QStringLiteral("en"));
    }

    void firstStartShowsProgressThenSignIn()
    {
        AppScopeRig rig;
        rig.secrets.holdReads = true; // the stored session is still being read
        GateWindow window(rig.scope());
        // Compared without polling, because the held reads keep the account from finishing its
        // load. Without the hold this screen could be gone before it was looked at.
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
        // Attached once the sign-in screen is up, so the count of 1 below covers the login alone
        // and shows that no other screen came in between.
        QSignalSpy changes(window.gate, &AuthGate::screenChanged);

        // The sign-in stores a session; the gate switches by itself.
        QVERIFY(awaitTask(rig.scope().account().login(AppScopeRig::email(), QStringLiteral("en"),
                                                      AppScopeRig::password())));
        QTRY_COMPARE(window.gate->screen(), AuthGateScreen::main);
        QCOMPARE(changes.size(), 1);
        // The main screen sits two layers down: the gate's current widget is the binder, its child
        // the onboarding host, and that one's child the main screen.
        auto *binder = qobject_cast<AccountConfigBinder *>(window.gate->current());
        QVERIFY(binder);
        auto *onboarding = qobject_cast<OnboardingHost *>(binder->child());
        QVERIFY(onboarding);
        // A QPointer turns null when its object is deleted, which lets the sign-out checks tell a
        // hidden screen from a destroyed one.
        const QPointer<MainScreen> main = qobject_cast<MainScreen *>(onboarding->child());
        QVERIFY(main);
        QVERIFY(main->isVisible());
        QVERIFY(main->tabScreen(MainScreen::connectTab));

        // Signing out returns to the sign-in screen; the main screen, hidden at once, goes over
        // the next turns.
        awaitTask(rig.scope().account().logout());
        QTRY_COMPARE(window.gate->screen(), AuthGateScreen::signIn);
        QVERIFY(!main || !main->isVisible());
        QTRY_VERIFY(!main);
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
        LockProvider &lock = signedInAndLocked(rig);

        int built = 0;
        ShellScreens screens;
        // Only this factory is replaced. The counter is captured by reference and so is declared
        // before the window that may call it.
        screens.pinLock = [&built](AppScope &) {
            ++built;
            auto *page = new QWidget;
            page->setObjectName(QStringLiteral("supplied_lock"));
            return page;
        };
        GateWindow window(rig.scope(), screens);
        // No polling is needed, since account and lock had settled before the window was built.
        // The object name proves that the supplied page is used, and the count that it was built
        // just once.
        QCOMPARE(window.gate->screen(), AuthGateScreen::pinLock);
        QCOMPARE(window.gate->current()->objectName(), QStringLiteral("supplied_lock"));
        QCOMPARE(built, 1);

        // The supplied page has no input, so the unlock goes straight to the provider and the gate
        // has to notice it from there.
        QVERIFY(awaitTask(lock.tryUnlockWithPin(QStringLiteral("1234"))));
        QTRY_COMPARE(window.gate->screen(), AuthGateScreen::main);
    }

    void theShellsOwnLockScreenUnlocks()
    {
        AppScopeRig rig;
        LockProvider &lock = signedInAndLocked(rig);
        // The shell's own stand-in lock screen: the gate's part, apart from the real keypad's.
        GateWindow window(rig.scope(), ShellScreens{});
        QCOMPARE(window.gate->screen(), AuthGateScreen::pinLock);
        auto *field = window.gate->findChild<QLineEdit *>(QStringLiteral("pin_lock_field"));
        QVERIFY(field);
        QTest::keyClicks(field, QStringLiteral("9999"));
        QTest::keyClick(field, Qt::Key_Return);
        // The error widget is expected to exist already; only its becoming visible is waited for.
        auto *error = window.gate->findChild<QWidget *>(QStringLiteral("pin_lock_error"));
        QTRY_VERIFY(error->isVisible());
        QCOMPARE(window.gate->screen(), AuthGateScreen::pinLock);
        QVERIFY(lock.locked());
        // Nothing here clears the field, so this second try also relies on the lock screen having
        // dropped the rejected 9999.
        QTest::keyClicks(field, QStringLiteral("1234"));
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE(window.gate->screen(), AuthGateScreen::main);
        QVERIFY(!lock.locked());
    }

    void anUnreadableLockFailsClosedUntilItCanBeRead_data()
    {
        QTest::addColumn<bool>("pinSet");
        QTest::addColumn<AuthGateScreen>("afterRetry");
        // Both rows start out on the same screen, because an unreadable hash does not tell whether
        // a PIN exists. They part only once the read succeeds.
        QTest::newRow("PIN set") << true << AuthGateScreen::pinLock;
        QTest::newRow("no PIN") << false << AuthGateScreen::main;
    }

    void anUnreadableLockFailsClosedUntilItCanBeRead()
    {
        QFETCH(bool, pinSet);
        QFETCH(AuthGateScreen, afterRetry);
        AppScopeRig rig;
        startedWithAStoredSessionAndAnUnreadableLock(rig, pinSet);

        GateWindow window(rig.scope());
        QTRY_COMPARE(window.gate->screen(), AuthGateScreen::pinLockUnread);
        QVERIFY(!window.gate->findChild<MainScreen *>());
        auto *retry = window.gate->findChild<QPushButton *>(QStringLiteral("pin_lock_retry"));
        QVERIFY(retry);
        QVERIFY(window.gate->findChild<QPushButton *>(QStringLiteral("pin_lock_forgot")));

        // Reading again while the store still refuses keeps the lock.
        retry->click();
        // A polled comparison would pass at once on the screen that is already there, so the retry
        // first gets time to go wrong.
        QTest::qWait(20);
        QCOMPARE(window.gate->screen(), AuthGateScreen::pinLockUnread);

        rig.secrets.failingKeys.clear();
        // Looked up again because the retry may have rebuilt the page, which would leave the
        // earlier pointer dangling.
        retry = window.gate->findChild<QPushButton *>(QStringLiteral("pin_lock_retry"));
        retry->click();
        QTRY_COMPARE(window.gate->screen(), afterRetry);
    }

    void forgotPinSignsOutOfAnUnreadableLock()
    {
        AppScopeRig rig;
        // No PIN is set, yet the way out through sign-out has to work, since the gate cannot know
        // that.
        startedWithAStoredSessionAndAnUnreadableLock(rig, false);
        GateWindow window(rig.scope());
        QTRY_COMPARE(window.gate->screen(), AuthGateScreen::pinLockUnread);
        window.gate->findChild<QPushButton *>(QStringLiteral("pin_lock_forgot"))->click();
        QPushButton *confirm = nullptr;
        // The lookup is repeated on each poll and assigns confirm as it goes, so the pointer is
        // ready when the check passes. It searches the whole top-level window, not just the gate.
        QTRY_VERIFY((confirm = window.navigator.window()->findChild<QPushButton *>(
                         QStringLiteral("dialog_confirm"))) != nullptr);
        confirm->click();
        QTRY_COMPARE(window.gate->screen(), AuthGateScreen::signIn);
        rig.drain();
    }

    // A keyring that cannot be read at all: the session of a sign-in in this run is held in
    // memory only, and the run goes on without the lock instead of locking right away.
    void signingInWithAnUnreadableStoreGoesOnWithoutTheLock()
    {
        AppScopeRig rig;
        rig.sim.addEmailAccount(AppScopeRig::email(), AppScopeRig::password());
        // Both switches are set before the window exists, so no read or write gets through first.
        rig.secrets.unreadable = true;
        rig.secrets.unwritable = true;
        GateWindow window(rig.scope());
        QTRY_COMPARE(window.gate->screen(), AuthGateScreen::signIn);
        LockProvider &lock = rig.scope().lock();
        // A failed read still counts as loaded; storeUnreadable() is what tells it from a good
        // one.
        QTRY_VERIFY(lock.loaded());
        QVERIFY(lock.storeUnreadable());
        QSignalSpy changes(window.gate, &AuthGate::screenChanged);

        QVERIFY(awaitTask(rig.scope().account().login(AppScopeRig::email(), QStringLiteral("en"),
                                                      AppScopeRig::password())));
        QTRY_COMPARE(window.gate->screen(), AuthGateScreen::main);
        // A late switch to the unread lock would come after the first match, so the screen is
        // compared once more after a pause.
        QTest::qWait(20);
        QCOMPARE(window.gate->screen(), AuthGateScreen::main);
        // A brief pass through the unread lock would escape the comparisons above, so each
        // recorded change is looked at.
        for (const QList<QVariant> &change : std::as_const(changes))
            QVERIFY(change.at(0).value<AuthGateScreen>() != AuthGateScreen::pinLockUnread);
        QVERIFY(!rig.scope().account().sessionReadFromSecureStore());
        QVERIFY(!rig.secrets.contains(QStringLiteral("tavrin.account.refresh_token")));
        rig.drain();
    }

    // The new anonymous account's credentials exist only on this page: it stays on top while the
    // gate switches to the main screen underneath, until Continue.
    void anonymousSignUpKeepsTheCredentialsOnTop()
    {
        AppScopeRig rig;
        GateWindow window(rig.scope());
        QTRY_COMPARE(window.gate->screen(), AuthGateScreen::signIn);
        // The sign-up form comes on a turn after the sign-in screen's first frame.
        QAbstractButton *cell = nullptr;
        QTRY_VERIFY((cell = window.gate->findChild<QAbstractButton *>(
                         QStringLiteral("signup-with-passphrase"))) != nullptr);
        cell->click();
        // The page is deleted after Continue, and the null QPointer is how the end of the test
        // sees that.
        QPointer<PassphraseSignupScreen> page;
        QTRY_VERIFY((page = qobject_cast<PassphraseSignupScreen *>(
                         window.navigator.currentPage())) != nullptr);
        page->findChild<QAbstractButton *>(QStringLiteral("signup-generate"))->click();

        QTRY_COMPARE(window.gate->screen(), AuthGateScreen::main);
        QTRY_VERIFY_WITH_TIMEOUT(page && page->result().has_value(), 5000);
        // Time for the gate's switch to close the page by mistake, if it were going to.
        QTest::qWait(20);
        QVERIFY(page);
        QCOMPARE(window.navigator.currentPage(), page.data());
        QVERIFY(page->isVisible());
        // A missing or hidden label gives an empty string, so the comparison with the credential
        // fails instead of crashing.
        const auto shown = [&](const char *name) {
            auto *label = page->findChild<QLabel *>(QString::fromLatin1(name));
            return label && label->isVisible() ? label->text() : QString();
        };
        QCOMPARE(shown("signup-account-number-value"), page->result()->accountNumber);
        QCOMPARE(shown("signup-passphrase-value"), page->result()->passphrase);
        QVERIFY(rig.scope().account().session());

        auto *proceed = page->findChild<QAbstractButton *>(QStringLiteral("signup-continue"));
        QVERIFY(!proceed->isEnabled());
        // Ticking the box has to come first: click() does nothing on a disabled button.
        page->findChild<QCheckBox *>(QStringLiteral("signup-saved"))->setChecked(true);
        proceed->click();
        QTRY_VERIFY(!page);
        QCOMPARE(window.navigator.depth(), 0);
        QVERIFY(window.gate->findChild<MainScreen *>()->isVisible());
        rig.drain();
    }

    // The lock engaging closes what was open over the main screen, each as cancelled.
    void theLockClosesOpenDialogsAsCancelled()
    {
        AppScopeRig rig;
        rig.signedIn();
        LockProvider &lock = rig.scope().lock();
        QTRY_VERIFY(lock.loaded());
        QVERIFY(awaitTask(lock.setPin(QStringLiteral("1234"))));
        GateWindow window(rig.scope());
        QTRY_COMPARE(window.gate->screen(), AuthGateScreen::main);
        auto *main = window.gate->findChild<MainScreen *>();
        std::optional<bool> answer;
        std::optional<QVariant> sheetAnswer;
        // The lambda takes parameters and captures nothing, because a coroutine frame copies its
        // parameters while captures would die with the temporary lambda. It runs to its co_await
        // and returns here; dropping the task does not stop it.
        [](QWidget *over, std::optional<bool> &out) -> QCoro::Task<void> {
            ConfirmDialogTexts texts{QStringLiteral("Turn it off?"), QString(),
                                     QStringLiteral("Turn off"), QStringLiteral("Cancel"), false};
            out = co_await confirmDialog(over, texts);
        }(main, answer);
        [](QWidget *over, std::optional<QVariant> &out) -> QCoro::Task<void> {
            out = co_await BottomSheet::open(over, new QWidget);
        }(main, sheetAnswer);
        QTRY_VERIFY(QApplication::activeModalWidget());

        lock.lockNow();
        QTRY_COMPARE(window.gate->screen(), AuthGateScreen::pinLock);
        // An answer of false means cancelled, while an empty optional would mean the dialog was
        // still waiting. For the sheet, cancelled is a value that is present but an invalid
        // QVariant.
        QCOMPARE(answer, std::optional(false));
        QVERIFY(sheetAnswer && !sheetAnswer->isValid());
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QTRY_VERIFY(!window.navigator.findChild<BottomSheet *>());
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
        // A copy, taken before connecting, so the report is checked against the configuration that
        // was active at that moment.
        const TunnelConfig dialled = *tunnel.activeConfig();
        // Emptied so that the single report counted below can only stem from this connect.
        rig.sim.clearJournal();
        // Both start calls are scripted to refuse, so the attempt fails whichever of them is used.
        rig.core.scriptResult(QStringLiteral("TavrinStartDesktopVPN"), QStringLiteral("refused"));
        rig.core.scriptResult(QStringLiteral("TavrinStartTunnel"), QStringLiteral("refused"));
        awaitTask(tunnel.connect());
        QCOMPARE(tunnel.state(), TunnelState::error);
        QTRY_VERIFY(rig.requests().filter(QStringLiteral("client-errors")).size() == 1);
        // With no matching entry this gives an empty one, whose body then fails the checks below.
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
