/*
 * Clicks the account tab's rows in a whole client and checks what follows in the card, on the
 * gate's screen, in the two stores and in the simulator. ActionsRig signs in through its base,
 * then openAccountTab() builds the gate over that session and returns the card to click. Each test
 * has a rig of its own, so no account, PIN or fault carries over to the next row. Where requests
 * are counted or answered by a fault, that is set up after the tab has opened and before the
 * click, which keeps the tab's own loading out of it.
 */
#include "account_rig.h"

#include "app/auth_gate.h"
#include "app/main_screen.h"
#include "l10n/app_localizations.h"
#include "routing/device_policy_scope.h"
#include "screens/account/account_actions_card.h"
#include "screens/account/account_screen.h"
#include "widgets/label.h"

using namespace std::chrono_literals;

namespace {
std::shared_ptr<AppLocalizations> texts()
{
    return AppLocalizations::current();
}

// Keys of either store that belong to a signed-in account; the server address outlives every
// sign-out.
QStringList accountTraces(const MemoryPreferenceStore &prefs, const MemorySecureStore &secrets)
{
    // Keys of the preferences come first, then those of the secrets; an empty list means that no
    // trace is left.
    QStringList left;
    for (const QString &key : prefs.keys() + secrets.keys()) {
        // The exact key has to be tested before the prefix, because it starts with
        // "tavrin.account." too and would be reported as a trace.
        if (key == u"tavrin.account.server_url")
            continue;
        // The device policy keys are taken from their own class, so a key added to that list is
        // checked here without a change.
        if (key.startsWith(u"tavrin.account.") || DevicePolicyScope::keys().contains(key))
            left.append(key);
    }
    return left;
}

// The whole client from its first screen, signed in, on the account tab.
struct ActionsRig : AccountRig
{
    // Needs a session signed in beforehand, since it waits for the gate to reach the main screen
    // and then looks for that screen inside it. The waits only warn: QVERIFY returns without a
    // value and cannot be used in a function that returns the card.
    AccountActionsCard *openAccountTab()
    {
        gate = new AuthGate(scope());
        navigator->setRoot(gate);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qWarning("the window was never shown");
        if (!QTest::qWaitFor([this] { return gate->screen() == AuthGateScreen::main; }, 5000))
            qWarning("the main screen did not come");
        auto *main = gate->findChild<MainScreen *>();
        // The tab change is a task; it has to be finished before the tab's screen is asked for its
        // card.
        awaitTask(main->selectTab(MainScreen::accountTab));
        Screenshots::settle(20);
        return qobject_cast<AccountScreen *>(main->tabScreen(MainScreen::accountTab))->actions();
    }

    // Turns null by itself when Qt destroys the gate; the rig does not delete it.
    QPointer<AuthGate> gate;
};
} // namespace

// The account actions against the simulated control plane and the whole first-screen gate:
// sync, lock now, sign-out and deletion, each reaching its endpoint, and sign-out and deletion
// never running at once.
class TestAccountActions final : public QObject
{
    Q_OBJECT

private slots:
    // Runs before the _data functions, so the texts stored in their rows are in the language the
    // card will show.
    void initTestCase() { ScreenshotVariant{}.apply(); }

    void syncNow_data()
    {
        QTest::addColumn<int>("status"); // of the configuration request; 0 as served
        QTest::addColumn<QString>("message");
        QTest::newRow("synced") << 0 << texts()->syncedJustNow();
        QTest::newRow("refused") << 500 << texts()->syncFailed();
    }
    void syncNow()
    {
        QFETCH(int, status);
        QFETCH(QString, message);
        ActionsRig rig;
        rig.signIn();
        AccountActionsCard *card = rig.openAccountTab();
        // Requests started by the opening tab must be over before the journal is cleared, or one
        // of them could pass for the sync's request or meet the fault meant for it.
        rig.drain();
        rig.sim.clearJournal();
        if (status)
            rig.answer("GET", u"/v1/me/config"_qs, status, "{}");
        AccountRig::click(card->syncRow());
        // Read straight after the click with no wait, so the card must turn busy inside the
        // click's handler and not when the answer comes.
        QVERIFY(card->syncing());
        QVERIFY(!card->syncRow()->isEnabled());
        QCOMPARE(card->syncRow()->titleLabel()->text(), texts()->syncing());
        QTRY_VERIFY(!card->syncing());
        // The whole list is compared, so a second message beside the expected one fails the test
        // as well.
        QCOMPARE(rig.snackTexts(), QStringList{message});
        QVERIFY(rig.count(u"GET /v1/me/config"_qs) >= 1);
        QCOMPARE(card->syncRow()->titleLabel()->text(), texts()->syncNow());
    }

    void lockNow()
    {
        ActionsRig rig;
        rig.signIn();
        AccountActionsCard *card = rig.openAccountTab();
        // isHidden() asks about the row's own flag, whereas isVisible() is also false when a
        // parent is not shown and would prove less here.
        QVERIFY(card->lockRow()->isHidden());
        // A PIN set elsewhere brings the row without leaving the screen.
        QVERIFY(awaitTask(rig.scope().lock().setPin(u"1357"_qs)));
        QTRY_VERIFY(card->lockRow()->isVisible());
        AccountRig::click(card->lockRow());
        QTRY_COMPARE(rig.gate->screen(), AuthGateScreen::pinLock);
    }

    void cancelStartsNothing_data()
    {
        QTest::addColumn<bool>("deletion");
        QTest::newRow("sign-out") << false;
        QTest::newRow("deletion") << true;
    }
    void cancelStartsNothing()
    {
        QFETCH(bool, deletion);
        ActionsRig rig;
        rig.signIn();
        AccountActionsCard *card = rig.openAccountTab();
        rig.sim.clearJournal();
        AccountRig::click(deletion ? card->deleteRow() : card->signOutRow());
        // press() returns false when no modal dialog is up or it lacks this button, so this also
        // shows that the click asked first.
        QVERIFY(AccountRig::press(u"dialog_cancel"_qs));
        // Gives a request started in spite of the cancel the time to reach the journal before the
        // zeros are checked.
        rig.drain();
        QVERIFY(!card->signingOut() && !card->deleting());
        QCOMPARE(rig.gate->screen(), AuthGateScreen::main);
        QCOMPARE(rig.count(u"DELETE /v1/me"_qs), 0);
        QCOMPARE(rig.count(u"POST /v1/auth/logout"_qs), 0);
    }

    // Both end at the sign-in screen with no trace of the account in either store; a PIN set
    // before stays.
    void tearDown_data()
    {
        QTest::addColumn<bool>("deletion");
        QTest::newRow("sign-out") << false;
        QTest::newRow("deletion") << true;
    }
    void tearDown()
    {
        QFETCH(bool, deletion);
        ActionsRig rig;
        rig.signIn();
        QVERIFY(awaitTask(rig.scope().lock().setPin(u"1357"_qs)));
        AccountActionsCard *card = rig.openAccountTab();
        rig.sim.clearJournal();
        QPointer<AccountActionsCard> alive(card);
        AccountRig::click(deletion ? card->deleteRow() : card->signOutRow());
        // The deletion dialog has a confirm button of its own; pressing the common name there
        // would find nothing.
        QVERIFY(AccountRig::press(deletion ? u"account_delete_confirm"_qs : u"dialog_confirm"_qs));
        QTRY_COMPARE(rig.gate->screen(), AuthGateScreen::signIn);
        // The sign-in screen may appear while work is still under way, so that work is finished
        // before the stores are read.
        rig.drain();
        QVERIFY(!rig.scope().account().session());
        QCOMPARE(accountTraces(rig.prefs, rig.secrets), QStringList());
        QVERIFY(rig.scope().lock().hasPin());
        // One comparison serves both rows: after a deletion the simulator must return null for the
        // account, after a sign-out it must still have it.
        QCOMPARE(rig.sim.state().account(rig.accountId) == nullptr, deletion);
        if (deletion)
            QCOMPARE(rig.count(u"DELETE /v1/me"_qs), 1);
    }

    void refusedDeletionKeepsTheAccount()
    {
        ActionsRig rig;
        rig.signIn();
        AccountActionsCard *card = rig.openAccountTab();
        rig.answer("DELETE", u"/v1/me"_qs, 500, "{\"error\":\"boom\"}");
        AccountRig::click(card->deleteRow());
        QVERIFY(AccountRig::press(u"account_delete_confirm"_qs));
        QTRY_VERIFY(!card->deleting());
        // The message is the general one; the "boom" of the answer's body does not appear in it.
        QCOMPARE(rig.snackTexts(), QStringList{texts()->deleteAccountFailed()});
        // The refusal must leave three things as they were: the screen, the client's session and
        // the account in the simulator.
        QCOMPARE(rig.gate->screen(), AuthGateScreen::main);
        QVERIFY(rig.scope().account().session());
        QVERIFY(rig.sim.state().account(rig.accountId));
        QVERIFY(card->deleteRow()->isEnabled());
    }

    // While the account is being deleted a sign-out cannot start: two tear-downs would run over
    // each other. Sync stays available.
    void noSignOutWhileDeleting()
    {
        ActionsRig rig;
        rig.signIn();
        AccountActionsCard *card = rig.openAccountTab();
        SimFault held;
        // Filled in by hand because hold() sets no method; with DELETE named, the single delayed
        // answer is not spent on another request to the same path.
        held.kind = SimFault::Kind::SlowHead;
        held.method = "DELETE";
        held.path = u"/v1/me"_qs;
        held.times = 1;
        // The checks up to the second dialog check have to fit into these 400 ms, while the
        // deletion is still waiting for its answer.
        held.delayMs = 400;
        rig.sim.addFault(held);
        AccountRig::click(card->deleteRow());
        QVERIFY(AccountRig::press(u"account_delete_confirm"_qs));
        QVERIFY(card->deleting());
        QVERIFY(card->deleteRow()->isBusy());
        QVERIFY(!card->signOutRow()->isEnabled());
        QVERIFY(card->syncRow()->isEnabled());
        // Qt does not deliver mouse presses to a disabled widget, so no sign-out dialog may open.
        AccountRig::click(card->signOutRow());
        QVERIFY(!qobject_cast<KitDialog *>(QApplication::activeModalWidget()));
        QVERIFY(!card->signingOut());
        // The key reaches a disabled row no more than the mouse does.
        QTest::keyClick(card->signOutRow(), Qt::Key_Return);
        QVERIFY(!qobject_cast<KitDialog *>(QApplication::activeModalWidget()));
        // The held answer arrives at last and the deletion runs to its end, undisturbed by the two
        // attempts to sign out.
        QTRY_COMPARE(rig.gate->screen(), AuthGateScreen::signIn);
        QVERIFY(!rig.sim.state().account(rig.accountId));
    }
};

QTEST_MAIN(TestAccountActions)
#include "tst_account_actions.moc"
