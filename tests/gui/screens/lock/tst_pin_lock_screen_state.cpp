/*
 * Tests the rules of PIN entry on the state machine alone, without widgets, timers or a lock
 * holder. A key goes in and an Effect comes back that says whether to check an entry, drop the
 * running check, shake, or count a wrong entry. The tests play the lock holder: they hand the
 * answer to a check back through onChecked() with the id of that check, which is how a late answer
 * is told from the current one. The table-driven test answers after each key, while the others
 * hold answers back to look at the states in between.
 */
#include "screens/lock/pin_lock_screen_state.h"

#include <QTest>

namespace {
// What typing reported to the lock holder.
struct Typed
{
    QStringList checks; // the entries checked, in order
    bool unlocked = false;
    int wrongEntries = 0;
};

// Types `keys` ("0"–"9" digits, "<" backspace) into the machine, answering each check before the
// next key as a lock with `pin` would.
Typed type(PinLockScreenState &state, const QString &pin, const QString &keys)
{
    Typed out;
    // Applied to the effects of keys and of answers alike, since either can count a wrong entry.
    // No timer runs here, so a shake is ended at once and does not reach into the next key.
    const auto take = [&out, &state](const PinLockScreenState::Effect &effect) {
        out.wrongEntries += effect.wrongEntry ? 1 : 0;
        if (effect.shake)
            state.endShake();
    };
    for (const QChar key : keys) {
        const PinLockScreenState::Effect effect =
            key == u'<' ? state._onBackspace() : state._onDigit(key.digitValue());
        // The key's own effect comes first: a backspace can count the refused entry it abandons
        // without asking for a check.
        take(effect);
        if (!effect.check)
            continue;
        out.checks.append(effect.check->entry);
        const bool matched = effect.check->entry == pin;
        // Stays true once set, so a later refused entry cannot hide that the lock was opened.
        out.unlocked = out.unlocked || matched;
        take(state.onChecked(effect.check->id, matched));
    }
    return out;
}
} // namespace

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
        QTest::addColumn<int>("wrongEntries");
        const auto row = [](const char *name, const char *pin, const char *keys, const char *checks,
                            const char *entry, bool wrong, bool unlocked, int wrongEntries) {
            QTest::newRow(name) << QString::fromLatin1(pin) << QString::fromLatin1(keys)
                                << QString::fromLatin1(checks) << QString::fromLatin1(entry)
                                << wrong << unlocked << wrongEntries;
        };
        row("4-digit PIN opens on the fourth", "1234", "1234", "1234", "", false, true, 0);
        row("6-digit PIN: 4 and 5 fail silently", "123456", "123456", "1234,12345,123456", "",
            false, true, 0);
        // The refused entry is still on screen and has not been given up, so nothing is counted
        // yet.
        row("5 wrong digits: no message, dots stay", "1234", "98765", "9876,98765", "98765", false,
            false, 0);
        row("6 wrong digits: wrong PIN, entry emptied", "1234", "987654", "9876,98765,987654", "",
            true, false, 1);
        // The sixth digit emptied the entry, so there is nothing to delete; the count stays at 1
        // and the message stays up.
        row("backspace on empty keeps the message", "1234", "987654<", "9876,98765,987654", "",
            true, false, 1);
        // "1299" is refused, and the first backspace abandons it, which makes the 1 wrong entry.
        // The second leaves "12"; then 345 brings the checks of "1234", refused, and "12345",
        // which opens.
        row("backspace then on to the PIN", "12345", "1299<<345", "1299,1234,12345", "", false,
            true, 1);
        // The seventh key begins a new entry, so "1" is left, the message is gone and the count is
        // kept.
        row("next digit clears the message", "1234", "9876541", "9876,98765,987654", "1", false,
            false, 1);
        row("three digits ask nothing", "1234", "123", "", "123", false, false, 0);
        // Shorter PINs cannot be tried without end by deleting the last digit each time.
        row("each abandoned checked entry counts", "1234", "1111<2<3<", "1111,1112,1113", "111",
            false, false, 3);
        // The first backspace gives up "98765" and counts it. The second goes from "9876" to "987"
        // and adds nothing, although "9876" was refused as well.
        row("deleting back over one entry counts once", "1234", "98765<<", "9876,98765", "987",
            false, false, 1);
        row("deleting before any check counts nothing", "1234", "987<<", "", "9", false, false, 0);
    }
    void entry()
    {
        QFETCH(QString, pin);
        QFETCH(QString, keys);
        QFETCH(QString, checks);
        QFETCH(QString, entry);
        QFETCH(bool, wrong);
        QFETCH(bool, unlocked);
        QFETCH(int, wrongEntries);
        PinLockScreenState state;
        const Typed typed = type(state, pin, keys);
        QCOMPARE(typed.checks.join(u','), checks);
        QCOMPARE(state.entry(), entry);
        QCOMPARE(state.wrongPin(), wrong);
        QCOMPARE(typed.unlocked, unlocked);
        QCOMPARE(typed.wrongEntries, wrongEntries);
        // Each check was answered before the next key, so nothing may be left running after the
        // last one.
        QVERIFY(!state.busy() && !state.checking());
    }

    // The next key drops a four- or five-digit check still running; its late answer changes
    // nothing. The six-digit check is the attempt that counts, so keys wait for it.
    void shortChecksNeverMakeTypingWait()
    {
        PinLockScreenState state;
        for (int d : {1, 2, 3})
            QVERIFY(!state._onDigit(d).check);
        const auto four = state._onDigit(4);
        // A check is running, yet the machine is not busy: this is what lets the fifth digit in.
        QVERIFY(four.check && !four.dropRunning && !state.busy());
        const auto five = state._onDigit(5);
        QVERIFY(five.dropRunning);
        QCOMPARE(five.check->entry, QStringLiteral("12345"));
        // The answer says that "1234" matched, but its id belongs to the dropped check, so it must
        // neither unlock nor end the check of "12345".
        const auto late = state.onChecked(four.check->id, true);
        QVERIFY(!late.wrongEntry && !late.check);
        QCOMPARE(state.entry(), QStringLiteral("12345"));
        QVERIFY(state.checking());
        // Backspace drops it too; an unanswered check is no wrong entry.
        const auto back = state._onBackspace();
        QVERIFY(back.dropRunning && !back.wrongEntry && !back.check);
        QVERIFY(!state.checking());

        // The backspace left "1234". The 5 starts a new check of "12345" and the 6 drops that one
        // in turn, so the result seen below is that of the sixth digit.
        const auto six = [&state] {
            state._onDigit(5);
            return state._onDigit(6);
        }();
        QVERIFY(six.dropRunning && six.check && state.busy());
        // Unlike the shorter checks, this one blocks both digits and backspace until it is
        // answered.
        QVERIFY(!state._onDigit(7).check);
        QVERIFY(!state._onBackspace().dropRunning);
        QCOMPARE(state.entry(), QStringLiteral("123456"));
        const auto wrong = state.onChecked(six.check->id, false);
        QVERIFY(wrong.wrongEntry && wrong.shake && !state.busy());
    }

    void noKeyActsWhileWaiting()
    {
        PinLockScreenState state;
        state._onDigit(1);
        state.setWaiting(true);
        // Waiting blocks the keys but keeps what was typed: the 1 survives, and can be deleted
        // once the wait is over.
        QVERIFY(!state._onDigit(2).check);
        QVERIFY(!state._onBackspace().wrongEntry);
        QCOMPARE(state.entry(), QStringLiteral("1"));
        state.setWaiting(false);
        state._onBackspace();
        QVERIFY(state.entry().isEmpty());
    }

    void wrongPinShakesUntilEnded()
    {
        PinLockScreenState state;
        PinLockScreenState::Effect last;
        for (int d : {1, 2, 3, 4, 5, 6}) {
            last = state._onDigit(d);
            // The checks at four and five digits are refused on the spot. The sixth is left open
            // in `last`, so that its answer can be examined below.
            if (last.check && d < 6)
                state.onChecked(last.check->id, false);
        }
        QVERIFY(last.check);
        QVERIFY(state.onChecked(last.check->id, false).shake);
        QVERIFY(state.shaking());
        state.endShake();
        // Ending the shake leaves the message in place; the next digit is what clears it.
        QVERIFY(!state.shaking() && state.wrongPin());
    }

    void biometricOnlyOnce()
    {
        PinLockScreenState state;
        // Asking is what uses up the try, so a caller that gets true has to start the prompt.
        QVERIFY(state._maybeBiometric());
        QVERIFY(!state._maybeBiometric());
        QVERIFY(state.biometricTried());
    }
};

// The machine needs no widgets, so the test runs with a core application and no display.
QTEST_GUILESS_MAIN(TestPinLockScreenState)
#include "tst_pin_lock_screen_state.moc"
