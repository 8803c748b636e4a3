#include "screens/lock/pin_lock_screen_state.h"

#include <QTest>

// Types `keys` ("0"–"9" digits, "<" backspace) into the machine, answering each check as a lock
// with `pin` would. Returns the entries checked, in order.
static QStringList type(PinLockScreenState &state, const QString &pin, const QString &keys,
                        bool &unlocked, bool answerChecks = true)
{
    QStringList checks;
    for (const QChar key : keys) {
        if (key == u'<') {
            state._onBackspace();
            continue;
        }
        const std::optional<QString> check = state._onDigit(key.digitValue());
        if (!check)
            continue;
        checks.append(*check);
        if (!answerChecks)
            continue;
        const bool matched = *check == pin;
        unlocked = unlocked || matched;
        if (state.onChecked(matched))
            state.endShake();
    }
    return checks;
}

class TestPinLockScreenState final : public QObject
{
    Q_OBJECT

private slots:
    void entry_data()
    {
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("checks"); // comma-separated
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("wrong");
        QTest::addColumn<bool>("unlocked");
        QTest::newRow("4-digit PIN opens on the fourth") << "1234"
                                                         << "1234"
                                                         << "1234"
                                                         << "" << false << true;
        QTest::newRow("6-digit PIN: 4 and 5 fail silently") << "123456"
                                                            << "123456"
                                                            << "1234,12345,123456"
                                                            << "" << false << true;
        QTest::newRow("5 wrong digits: no message, dots stay") << "1234"
                                                               << "98765"
                                                               << "9876,98765"
                                                               << "98765" << false << false;
        QTest::newRow("6 wrong digits: wrong PIN, entry emptied") << "1234"
                                                                  << "987654"
                                                                  << "9876,98765,987654"
                                                                  << "" << true << false;
        QTest::newRow("backspace on empty keeps the message") << "1234"
                                                              << "987654<"
                                                              << "9876,98765,987654"
                                                              << "" << true << false;
        QTest::newRow("backspace then on to the PIN") << "12345"
                                                      << "1299<<345"
                                                      << "1299,1234,12345"
                                                      << "" << false << true;
        QTest::newRow("next digit clears the message") << "1234"
                                                       << "9876541"
                                                       << "9876,98765,987654"
                                                       << "1" << false << false;
        QTest::newRow("three digits ask nothing") << "1234"
                                                  << "123"
                                                  << ""
                                                  << "123" << false << false;
    }
    void entry()
    {
        QFETCH(QString, pin);
        QFETCH(QString, keys);
        QFETCH(QString, checks);
        QFETCH(QString, entry);
        QFETCH(bool, wrong);
        QFETCH(bool, unlocked);
        PinLockScreenState state;
        bool opened = false;
        QCOMPARE(type(state, pin, keys, opened).join(u','), checks);
        QCOMPARE(state.entry(), entry);
        QCOMPARE(state.wrongPin(), wrong);
        QCOMPARE(opened, unlocked);
        QVERIFY(!state.busy());
    }

    void keysWhileACheckRunsAreIgnored()
    {
        PinLockScreenState state;
        bool opened = false;
        QCOMPARE(type(state, QString(), QStringLiteral("1234"), opened, false),
                 QStringList{QStringLiteral("1234")});
        QVERIFY(state.busy());
        QVERIFY(!state._onDigit(5));
        state._onBackspace();
        QCOMPARE(state.entry(), QStringLiteral("1234"));
        QVERIFY(!state.onChecked(false));
        QCOMPARE(state.entry(), QStringLiteral("1234"));
    }

    void wrongPinShakesUntilEnded()
    {
        PinLockScreenState state;
        for (int d : {1, 2, 3, 4, 5}) {
            if (state._onDigit(d))
                state.onChecked(false);
        }
        QVERIFY(state._onDigit(6));
        QVERIFY(state.onChecked(false));
        QVERIFY(state.shaking());
        state.endShake();
        QVERIFY(!state.shaking() && state.wrongPin());
    }

    void biometricOnlyOnce()
    {
        PinLockScreenState state;
        QVERIFY(state._maybeBiometric());
        QVERIFY(!state._maybeBiometric());
        QVERIFY(state.biometricTried());
    }
};

QTEST_GUILESS_MAIN(TestPinLockScreenState)
#include "tst_pin_lock_screen_state.moc"
