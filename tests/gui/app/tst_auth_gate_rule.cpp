/*
 * Checks AuthGateRule::choose as a table, with no window, store or event loop. choice_data fills
 * the rows, Qt Test runs choice once for each, and choice copies the columns into an AuthGateFacts
 * and compares the chosen screen. The rows also fix the order of precedence: a loading account
 * comes first, then a missing session, then a lock that has not loaded, and only then the lock's
 * own state.
 */
#include "app/auth_gate_rule.h"

#include <QTest>

Q_DECLARE_METATYPE(AuthGateScreen)

class TstAuthGateRule final : public QObject
{
    Q_OBJECT

private slots:
    void choice_data()
    {
        // Values are streamed into a row in the order of these columns. The first seven are all
        // bool, so swapping two still compiles and only changes what the row means.
        QTest::addColumn<bool>("accountLoaded");
        QTest::addColumn<bool>("hasSession");
        QTest::addColumn<bool>("fromStore");
        QTest::addColumn<bool>("lockLoaded");
        QTest::addColumn<bool>("unreadable");
        QTest::addColumn<bool>("hasPin");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<AuthGateScreen>("screen");

        using S = AuthGateScreen;
        // account loaded, session, read from the store, lock loaded, lock unreadable, PIN, locked
        QTest::newRow("account loading")
            << false << false << false << true << false << false << false << S::progress;
        // The facts that would otherwise lead to the PIN lock are set, and the unloaded account
        // still wins.
        QTest::newRow("account loading, lock state ignored")
            << false << true << true << true << false << true << true << S::progress;
        QTest::newRow("no session")
            << true << false << false << false << false << false << false << S::signIn;
        QTest::newRow("no session, PIN locked: sign-in first")
            << true << false << false << true << false << true << true << S::signIn;
        QTest::newRow("no session, lock unreadable: sign-in")
            << true << false << false << true << true << false << false << S::signIn;
        QTest::newRow("session, lock not loaded")
            << true << true << true << false << false << false << false << S::progress;
        QTest::newRow("session, locked with PIN")
            << true << true << true << true << false << true << true << S::pinLock;
        // Differs from the row above only in where the session came from, which does not matter
        // while the lock can be read.
        QTest::newRow("signed in this run, locked with PIN")
            << true << true << false << true << false << true << true << S::pinLock;
        QTest::newRow("session, PIN set but unlocked")
            << true << true << true << true << false << true << false << S::main;
        QTest::newRow("session, no PIN")
            << true << true << true << true << false << false << false << S::main;
        QTest::newRow("stored session, lock unreadable: fails closed")
            << true << true << true << true << true << false << false << S::pinLockUnread;
        // Differs from the row above only in fromStore, and that alone turns pinLockUnread into
        // main. hasPin is false in both, as an unreadable store cannot report a PIN.
        QTest::newRow("signed in this run, lock unreadable: goes on without the lock")
            << true << true << false << true << true << false << false << S::main;
    }

    void choice()
    {
        QFETCH(bool, accountLoaded);
        QFETCH(bool, hasSession);
        QFETCH(bool, fromStore);
        QFETCH(bool, lockLoaded);
        QFETCH(bool, unreadable);
        QFETCH(bool, hasPin);
        QFETCH(bool, locked);
        QFETCH(AuthGateScreen, screen);
        AuthGateFacts facts;
        facts.accountLoaded = accountLoaded;
        facts.hasSession = hasSession;
        facts.sessionFromStore = fromStore;
        facts.lockLoaded = lockLoaded;
        facts.lockStoreUnreadable = unreadable;
        facts.hasPin = hasPin;
        facts.locked = locked;
        QCOMPARE(AuthGateRule::choose(facts), screen);
    }
};

QTEST_APPLESS_MAIN(TstAuthGateRule)
#include "tst_auth_gate_rule.moc"
