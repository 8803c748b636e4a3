/*
 * Drives LockProvider and PinHash against in-memory stores, a fake authenticator, a fake lifecycle
 * and a clock moved by hand. A provider test builds a Rig, loads the provider and then awaits its
 * tasks, advances the clock or reports lifecycle states. What was saved is checked by looking into
 * the fake stores directly. A restart is played by copying the store contents into a second Rig
 * and loading that one. Short timings keep key derivation quick, except in the single test that
 * checks the default number of rounds.
 */
#include "lock/lock_provider.h"
#include "lock/pin_hash.h"
#include "util/async.h"

#include "support/await_task.h"
#include "support/fake_app_lifecycle.h"
#include "support/fake_local_authenticator.h"
#include "support/manual_clock.h"
#include "support/memory_preference_store.h"
#include "support/memory_secure_store.h"
#include "support/quick_lock_timings.h"
#include "support/string_list.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {
// Members are built in the order written and destroyed in reverse, so lock has to stay last: it is
// constructed from the others and has to go before them.
struct Rig
{
    MemoryPreferenceStore prefs;
    MemorySecureStore secrets;
    FakeLocalAuthenticator auth;
    // Time moves only when a test advances or sets this clock, so waits and absences can be
    // checked to the millisecond.
    ManualClock clock{QDateTime(QDate(2026, 1, 1), QTime(10, 0))};
    FakeAppLifecycle lifecycle;
    LockProvider lock{prefs, secrets, auth, clock, &lifecycle, quickLockTimings()};
};

const QString kPinHash = QStringLiteral("lock_pin_hash");
// Used by the earlier form only. A newly set PIN carries its salt inside the hash item, so this
// key must be absent afterwards.
const QString kPinSalt = QStringLiteral("lock_pin_salt");

// The PIN is taken by value so that the suspended coroutine owns it. The provider and the flag are
// references and have to outlive the task. The flag stays false if setPin throws.
QCoro::Task<void> setPinThenMark(LockProvider &lock, QString pin, bool &done)
{
    (void)co_await lock.setPin(std::move(pin));
    done = true;
}

// The stored PIN item, parsed.
std::optional<PinHash> storedPin(const MemorySecureStore &secrets)
{
    return PinHash::parse(secrets.valueOf(kPinHash));
}
} // namespace

class TestLockProvider final : public QObject
{
    Q_OBJECT

private slots:
    void saltAndHashFormats()
    {
        const QString salt = PinHash::newSalt();
        // Sixteen bytes in base64: 128 bits at 6 bits a character round up to 22 characters, and
        // two padding signs fill the last group of four.
        QCOMPARE(salt.size(), 24);
        QVERIFY(salt.endsWith(u"=="));
        // The URL-safe alphabet has - and _ in place of + and /. It also has no $, the sign that
        // separates the parts of the stored form.
        QVERIFY(QRegularExpression(QStringLiteral("^[A-Za-z0-9_-]{22}==$")).match(salt).hasMatch());
        QVERIFY(PinHash::newSalt() != salt);
        // The earlier form, still read: sha256("abc:1234").
        QCOMPARE(
            PinHash::legacyHash(QStringLiteral("abc"), QStringLiteral("1234")),
            QStringLiteral("1755a2d5b309d75bede226f2b6cf858bb14287b917e76ad3b943de0dda4683fb"));
        // PBKDF2-HMAC-SHA256 ("password", "salt", 1 and 4096 rounds; RFC 7914's vectors).
        QCOMPARE(
            PinHash::derive(QStringLiteral("password"), QStringLiteral("salt"), 1).toStored(),
            QStringLiteral("pbkdf2-sha256$1$salt$"
                           "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b"));
        const PinHash slow =
            PinHash::derive(QStringLiteral("password"), QStringLiteral("salt"), 4096);
        QVERIFY(slow.toStored().endsWith(
            u"c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"));
        // Rounds and salt come back from the stored text, so matches needs nothing but the PIN to
        // derive the key again.
        const std::optional<PinHash> read = PinHash::parse(slow.toStored());
        QVERIFY(read && read->matches(QStringLiteral("password")));
        QVERIFY(!read->matches(QStringLiteral("passworD")));
    }

    void damagedItemsAreNoPinForm_data()
    {
        QTest::addColumn<QString>("stored");
        // A well-formed key of 64 hex digits, 32 bytes. The rows that append it are therefore
        // refused for the part named in the row, not for the key.
        const QString key = QString(64, u'a');
        // The bare hex of the earlier form is not accepted by parse; the provider has to handle it
        // separately, as theEarlierFormOpensAndIsRenewed shows.
        QTest::newRow("legacy hex") << QString(64, u'0');
        QTest::newRow("no rounds") << QStringLiteral("pbkdf2-sha256$$c2FsdA$") + key;
        QTest::newRow("zero rounds") << QStringLiteral("pbkdf2-sha256$0$c2FsdA$") + key;
        // 2000000000 still fits a signed 32-bit integer, so a successful number conversion is not
        // enough. There has to be an upper limit, or a damaged item could keep an unlock busy for
        // hours.
        QTest::newRow("hours of rounds")
            << QStringLiteral("pbkdf2-sha256$2000000000$c2FsdA$") + key;
        QTest::newRow("short key") << QStringLiteral("pbkdf2-sha256$1$c2FsdA$abc");
        QTest::newRow("other tag") << QStringLiteral("scrypt$1$c2FsdA$") + key;
        // The trailing $ opens a fifth, empty part after tag, rounds, salt and key.
        QTest::newRow("extra part") << QStringLiteral("pbkdf2-sha256$1$c2FsdA$") + key + u'$';
        QTest::newRow("empty salt") << QStringLiteral("pbkdf2-sha256$1$$") + key;
    }
    void damagedItemsAreNoPinForm()
    {
        QFETCH(QString, stored);
        QVERIFY(!PinHash::parse(stored));
    }

    // The product's work factor, once at its full cost.
    void aNewPinTakesAtLeast600000Rounds()
    {
        Rig rig;
        // A second provider over the same stores, built without a lifecycle and without the quick
        // timings, so the default number of rounds applies. The Rig's own provider is not loaded
        // here.
        LockProvider lock{rig.prefs, rig.secrets, rig.auth, rig.clock};
        awaitTask(lock.load());
        QVERIFY(awaitTask(lock.setPin(QStringLiteral("2580"))));
        const std::optional<PinHash> stored = storedPin(rig.secrets);
        QVERIFY(stored);
        QVERIFY(stored->iterations() >= 600'000);
        lock.lockNow();
        QVERIFY(awaitTask(lock.tryUnlockWithPin(QStringLiteral("2580"))));
    }

    void pinFormat_data()
    {
        QTest::addColumn<QString>("pin");
        QTest::addColumn<bool>("valid");
        QTest::newRow("four") << "0000" << true;
        QTest::newRow("six") << "123456" << true;
        QTest::newRow("three") << "123" << false;
        QTest::newRow("seven") << "1234567" << false;
        QTest::newRow("letter") << "12a4" << false;
        // These are decimal digits in Unicode, and QChar::isDigit would accept them. The PIN has
        // to be made of ASCII digits.
        QTest::newRow("arabic-indic") << QString::fromUtf8("١٢٣٤") << false;
    }
    void pinFormat()
    {
        QFETCH(QString, pin);
        QFETCH(bool, valid);
        Rig rig;
        awaitTask(rig.lock.load());
        // A badly formed PIN makes setPin return false instead of throwing, and neither the store
        // nor hasPin changes. A failed write is what throws, see pinRoundTripAndReplacement.
        QCOMPARE(awaitTask(rig.lock.setPin(pin)), valid);
        QCOMPARE(rig.secrets.contains(QStringLiteral("lock_pin_hash")), valid);
        QCOMPARE(rig.lock.hasPin(), valid);
    }

    void loadStates()
    {
        {
            Rig rig;
            rig.secrets.put(QStringLiteral("lock_pin_hash"), QString());
            // "2m" is not a known policy name. The provider falls back to immediate, the strictest
            // choice, instead of failing to load.
            QVERIFY(rig.prefs.setString(QStringLiteral("lock_policy"), QStringLiteral("2m")));
            QSignalSpy spy(&rig.lock, &LockProvider::changed);
            awaitTask(rig.lock.load());
            QVERIFY(rig.lock.loaded() && !rig.lock.hasPin() && !rig.lock.locked());
            QCOMPARE(rig.lock.policy(), LockPolicy::immediate);
            QCOMPARE(spy.count(), 1);
        }
        {
            Rig rig;
            // "x" is no valid hash in either form, yet it counts as a PIN and locks. A damaged
            // item thus keeps the app closed instead of opening it.
            rig.secrets.put(QStringLiteral("lock_pin_hash"), QStringLiteral("x"));
            QVERIFY(rig.prefs.setString(QStringLiteral("lock_policy"), QStringLiteral("startup")));
            QVERIFY(rig.prefs.setBool(QStringLiteral("lock_require_biometric_on_connect"), true));
            awaitTask(rig.lock.load());
            QVERIFY(rig.lock.hasPin() && rig.lock.locked());
            QVERIFY(rig.lock.requireBiometricOnConnect());
            QCOMPARE(rig.lock.policy(), LockPolicy::onStartupOnly);
        }
        {
            Rig rig;
            rig.secrets.put(QStringLiteral("lock_pin_hash"), QStringLiteral("x"));
            // The item is there but can't be read. hasPin and locked are both false, just as
            // without a PIN, so a caller has to ask storeUnreadable to tell the two apart.
            rig.secrets.unreadable = true;
            awaitTask(rig.lock.load());
            QVERIFY(rig.lock.loaded() && !rig.lock.hasPin() && !rig.lock.locked());
            QVERIFY(rig.lock.storeUnreadable());
            // Reading again once the store answers finds the PIN and locks.
            rig.secrets.unreadable = false;
            awaitTask(rig.lock.load());
            QVERIFY(!rig.lock.storeUnreadable());
            QVERIFY(rig.lock.hasPin() && rig.lock.locked());
        }
    }

    void aResetRemovesTheUnreadableMark()
    {
        Rig rig;
        awaitTask(rig.lock.load());
        QVERIFY(awaitTask(rig.lock.setPin(QStringLiteral("1234"))));
        // The store stays unreadable through the reset below, so clearing the mark must not depend
        // on a successful read.
        rig.secrets.unreadable = true;
        awaitTask(rig.lock.load());
        QVERIFY(rig.lock.storeUnreadable());
        // The forgotten-PIN sign-out: once the PIN is removed nothing is left to fail closed on.
        awaitTask(rig.lock.reset());
        QVERIFY(!rig.lock.storeUnreadable());
        QVERIFY(!rig.lock.hasPin() && !rig.lock.locked());
    }

    void pinRoundTripAndReplacement()
    {
        Rig rig;
        awaitTask(rig.lock.load());
        QVERIFY(awaitTask(rig.lock.tryUnlockWithPin(QStringLiteral("9999")))); // no PIN: true
        QVERIFY(awaitTask(rig.lock.setPin(QStringLiteral("1234"))));
        // Salt and key in one item; the PIN itself nowhere.
        const std::optional<PinHash> first = storedPin(rig.secrets);
        QVERIFY(first && first->matches(QStringLiteral("1234")));
        // The number of rounds comes from the timings handed to the provider, and it is saved with
        // the key so that later checks use the same number.
        QCOMPARE(first->iterations(), quickLockTimings().pinIterations);
        QVERIFY(!rig.secrets.contains(kPinSalt));
        QVERIFY(!rig.secrets.valueOf(kPinHash).contains(u"1234"));
        rig.lock.lockNow();
        QVERIFY(rig.lock.locked());
        // tryUnlockWithPin does not count wrong entries itself. Five failures here lead to no
        // wait, while a fifth reportWrongPin starts one of 30 seconds, so the caller has to report
        // them.
        for (int i = 0; i < 5; ++i)
            QVERIFY(!awaitTask(rig.lock.tryUnlockWithPin(QStringLiteral("0000"))));
        QVERIFY(awaitTask(rig.lock.tryUnlockWithPin(QStringLiteral("1234"))));
        QVERIFY(!rig.lock.locked());

        QVERIFY(awaitTask(rig.lock.setPin(QStringLiteral("5678"))));
        // A new PIN gets a new salt; the old one is not used again.
        QVERIFY(storedPin(rig.secrets)->salt() != first->salt());
        rig.lock.lockNow();
        QVERIFY(!awaitTask(rig.lock.tryUnlockWithPin(QStringLiteral("1234"))));
        QVERIFY(awaitTask(rig.lock.tryUnlockWithPin(QStringLiteral("5678"))));

        // A write that fails leaves the stored PIN as it was.
        rig.secrets.failingKeys.insert(kPinHash);
        // The exception reaches the caller, which can tell a failed write from a PIN of the wrong
        // format, where the result is false.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 awaitTask(rig.lock.setPin(QStringLiteral("1111"))));
        rig.secrets.failingKeys.clear();
        // Locks again first, so that the check below proves the old PIN still opens and not merely
        // that nothing was locked.
        rig.lock.lockNow();
        QVERIFY(awaitTask(rig.lock.tryUnlockWithPin(QStringLiteral("5678"))));

        // The same beside a salt item of the earlier form that cannot be read.
        rig.secrets.unreadableKeys.insert(kPinSalt);
        rig.secrets.failingKeys.insert(kPinHash);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 awaitTask(rig.lock.setPin(QStringLiteral("1111"))));
        rig.secrets.unreadableKeys.clear();
        rig.secrets.failingKeys.clear();
        rig.lock.lockNow();
        QVERIFY(awaitTask(rig.lock.tryUnlockWithPin(QStringLiteral("5678"))));

        // Unreadable store or a damaged item during unlock: refused.
        rig.lock.lockNow();
        rig.secrets.unreadable = true;
        QVERIFY(!awaitTask(rig.lock.tryUnlockWithPin(QStringLiteral("5678"))));
        rig.secrets.unreadable = false;
        // The tag is that of the current form but the rest is broken. Such an item must lead to a
        // refusal, not be treated as if no PIN were set.
        rig.secrets.put(kPinHash, QStringLiteral("pbkdf2-sha256$x"));
        QVERIFY(!awaitTask(rig.lock.tryUnlockWithPin(QStringLiteral("5678"))));
        QVERIFY(rig.lock.locked());
    }

    // The process stops after any store call of a PIN change: the next start opens with the old
    // PIN or the new one, never with neither.
    void aStopDuringAPinChangeKeepsAPinThatOpens()
    {
        // held is the number of writes let through before the stop: 0 stops at the first write, 1
        // at the second.
        for (int held = 0; held < 2; ++held) {
            Rig rig;
            awaitTask(rig.lock.load());
            QVERIFY(awaitTask(rig.lock.setPin(QStringLiteral("1234"))));
            int writes = 0;
            bool done = false;
            // Counts the writes as they arrive. With held at 1 the first call compares 0 >= 1 and
            // passes, and the second compares 1 >= 1 and is held.
            rig.secrets.holdWrite = [&writes, held](const QString &) {
                return writes++ >= held;
            };
            startDetached(setPinThenMark(rig.lock, QStringLiteral("5678"), done),
                          QStringLiteral("test PIN"));
            // Either a write is now held, or the change needed no further write and has finished.
            // The loop therefore does not demand a fixed number of writes from setPin.
            QTRY_VERIFY(rig.secrets.heldWrites() == 1 || done);
            // Taken while the write is still pending, so it contains only what had reached the
            // store at the moment of the stop. Releasing first would let the change go on and
            // spoil the picture.
            const auto left = rig.secrets.snapshot();
            rig.secrets.releaseWrites();

            Rig restarted;
            // Only the secrets are carried over; the preferences of the restarted Rig are fresh.
            restarted.secrets.restore(left);
            awaitTask(restarted.lock.load());
            QVERIFY(restarted.lock.locked());
            const bool oldOpens =
                awaitTask(restarted.lock.tryUnlockWithPin(QStringLiteral("1234")));
            // The first attempt may have unlocked, so lock again to give the second the same
            // starting state.
            restarted.lock.lockNow();
            const bool newOpens =
                awaitTask(restarted.lock.tryUnlockWithPin(QStringLiteral("5678")));
            // Two bools that differ mean exactly one PIN opens. Both opening would be as wrong as
            // neither.
            QVERIFY2(oldOpens != newOpens, qPrintable(QString::number(held)));
        }
    }

    void theEarlierFormOpensAndIsRenewed_data()
    {
        QTest::addColumn<bool>("legacy");
        QTest::newRow("salted SHA-256 in two items") << true;
        QTest::newRow("fewer rounds than now") << false;
    }
    void theEarlierFormOpensAndIsRenewed()
    {
        QFETCH(bool, legacy);
        Rig rig;
        if (legacy) {
            const QString salt = PinHash::newSalt();
            rig.secrets.put(kPinSalt, salt);
            rig.secrets.put(kPinHash, PinHash::legacyHash(salt, QStringLiteral("1234")));
        } else {
            // No salt is passed, so this uses the form of derive that needs only the PIN and the
            // rounds. The item has the current format and differs in its round count alone.
            rig.secrets.put(kPinHash, PinHash::derive(QStringLiteral("1234"), 10).toStored());
        }
        const QString before = rig.secrets.valueOf(kPinHash);
        awaitTask(rig.lock.load());
        QVERIFY(rig.lock.hasPin() && rig.lock.locked());
        QVERIFY(!awaitTask(rig.lock.tryUnlockWithPin(QStringLiteral("4321"))));
        // A wrong PIN must not touch the stored item. Renewal needs the right PIN in hand, because
        // a new key can't be worked out from the old hash.
        QCOMPARE(rig.secrets.valueOf(kPinHash), before);

        QVERIFY(awaitTask(rig.lock.tryUnlockWithPin(QStringLiteral("1234"))));
        // The unlock may answer before the renewed item is written, so this polls, and so does the
        // check for the salt item below.
        QTRY_VERIFY(rig.secrets.valueOf(kPinHash) != before);
        const std::optional<PinHash> renewed = storedPin(rig.secrets);
        QVERIFY(renewed);
        QCOMPARE(renewed->iterations(), quickLockTimings().pinIterations);
        // The earlier hash can't be checked without its salt, so the salt may go only once the new
        // item has replaced that hash.
        QTRY_VERIFY(!rig.secrets.contains(kPinSalt));
        rig.lock.lockNow();
        QVERIFY(!awaitTask(rig.lock.tryUnlockWithPin(QStringLiteral("4321"))));
        QVERIFY(awaitTask(rig.lock.tryUnlockWithPin(QStringLiteral("1234"))));
    }

    // Waits after the free wrong entries: 30 s, doubling, at most 15 min; kept across restarts;
    // a right PIN, a reset or a new PIN starts again; nothing is removed for wrong guesses.
    void wrongEntriesMakeTheNextAttemptWait()
    {
        Rig rig;
        awaitTask(rig.lock.load());
        QVERIFY(awaitTask(rig.lock.setPin(QStringLiteral("1234"))));
        rig.lock.lockNow();
        // Four wrong entries are free; the fifth, the first in the loop below, starts the first
        // wait.
        for (int i = 0; i < 4; ++i)
            rig.lock.reportWrongPin();
        QCOMPARE(rig.lock.pinRetryWait(), 0ms);
        // Waits after entries 5 to 11. Doubling 480 would give 960 seconds, which is cut to 900,
        // and the last value shows that it stays there.
        const QList<int> waits = {30, 60, 120, 240, 480, 900, 900};
        for (int seconds : waits) {
            QSignalSpy changes(&rig.lock, &LockProvider::changed);
            rig.lock.reportWrongPin();
            // Each report announces itself exactly once, so a view can follow the wait through the
            // changed signal.
            QCOMPARE(changes.size(), 1);
            QCOMPARE(rig.lock.pinRetryWait(), std::chrono::seconds(seconds));
            // While it waits even the right PIN is not checked.
            rig.clock.advance(qint64(seconds) * 1000 - 1);
            // The length of the store's call list shows that the refusal comes before the store is
            // read, so no key is derived during a wait either.
            const qsizetype reads = rig.secrets.calls.size();
            QVERIFY(!awaitTask(rig.lock.tryUnlockWithPin(QStringLiteral("1234"))));
            QCOMPARE(rig.secrets.calls.size(), reads);
            // The wait was left with one millisecond to go; this uses it up.
            rig.clock.advance(1);
            QCOMPARE(rig.lock.pinRetryWait(), 0ms);
        }
        // Four free entries and seven from the loop. The right PINs refused during a wait were not
        // counted.
        QCOMPARE(rig.lock.wrongPinEntries(), 11);
        QVERIFY(rig.lock.hasPin() && rig.lock.locked() && rig.secrets.contains(kPinHash));

        // A restart keeps the count and the wait; a clock set back never makes it longer.
        rig.lock.reportWrongPin();
        {
            Rig again;
            // The wrong entries are kept in the preferences, so these are copied as well as the
            // secrets.
            again.prefs = rig.prefs;
            again.secrets.restore(rig.secrets.snapshot());
            // A new Rig starts at 10:00 again, so its clock has to be brought up to the time at
            // which the wait began.
            again.clock.set(rig.clock.now());
            awaitTask(again.lock.load());
            QCOMPARE(again.lock.wrongPinEntries(), 12);
            QCOMPARE(again.lock.pinRetryWait(), 15min);
            // One hour back. The end of the wait is now 75 minutes away by the clock, but the
            // remaining time is held at the 15-minute limit.
            again.clock.advance(-3'600'000);
            QCOMPARE(again.lock.pinRetryWait(), 15min);
        }

        rig.clock.advance(900'000);
        QVERIFY(awaitTask(rig.lock.tryUnlockWithPin(QStringLiteral("1234"))));
        QCOMPARE(rig.lock.wrongPinEntries(), 0);
        // Success removes the saved count instead of writing a zero.
        QVERIFY(!rig.prefs.contains(QStringLiteral("lock_pin_wrong_entries")));
        // Six entries would mean a 60-second wait, so the reset has something to clear.
        for (int i = 0; i < 6; ++i)
            rig.lock.reportWrongPin();
        awaitTask(rig.lock.reset());
        QCOMPARE(rig.lock.wrongPinEntries(), 0);
        QCOMPARE(rig.lock.pinRetryWait(), 0ms);
    }

    // A check the lock screen dropped (its entry changed meanwhile) unlocks nothing, even for the
    // right PIN; the next check does.
    void aDroppedCheckUnlocksNothing()
    {
        Rig rig;
        awaitTask(rig.lock.load());
        QVERIFY(awaitTask(rig.lock.setPin(QStringLiteral("1234"))));
        rig.lock.lockNow();
        // Held, so the check is surely still running when it is dropped.
        rig.secrets.holdReads = true;
        // The task starts running when it is called, not when it is awaited. It is already stopped
        // at its first read, which the next line confirms.
        auto dropped = rig.lock.tryUnlockWithPin(QStringLiteral("1234"));
        QCOMPARE(rig.secrets.heldReads(), 1);
        // Has to come before the reads are released; the other way round the check could finish
        // and unlock first.
        rig.lock.dropPinChecks();
        rig.secrets.releaseReads();
        // A QCoro task can't be copied, so it is moved into awaitTask.
        QVERIFY(!awaitTask(std::move(dropped)));
        QVERIFY(rig.lock.locked());
        QVERIFY(awaitTask(rig.lock.tryUnlockWithPin(QStringLiteral("1234"))));
    }

    void policyThresholds_data()
    {
        QTest::addColumn<QString>("policy");
        QTest::addColumn<int>("awaySeconds");
        QTest::addColumn<bool>("locks");
        // Rows come in pairs around each limit, which is inclusive: 59 seconds away stays open
        // under "1m" and 60 seconds locks. "immediate" locks even after no time at all, and
        // "startup" does not lock on return even after a whole day.
        QTest::newRow("immediate 0s") << "immediate" << 0 << true;
        QTest::newRow("1m 59s") << "1m" << 59 << false;
        QTest::newRow("1m 60s") << "1m" << 60 << true;
        QTest::newRow("5m 299s") << "5m" << 299 << false;
        QTest::newRow("5m 300s") << "5m" << 300 << true;
        QTest::newRow("15m 899s") << "15m" << 899 << false;
        QTest::newRow("15m 900s") << "15m" << 900 << true;
        QTest::newRow("startup 1 day") << "startup" << 86400 << false;
    }
    void policyThresholds()
    {
        QFETCH(QString, policy);
        QFETCH(int, awaySeconds);
        QFETCH(bool, locks);
        Rig rig;
        // Any item counts as a PIN on load, so this is enough to begin locked. The real PIN set
        // below replaces it.
        rig.secrets.put(QStringLiteral("lock_pin_hash"), QStringLiteral("x"));
        QVERIFY(rig.prefs.setString(QStringLiteral("lock_policy"), policy));
        awaitTask(rig.lock.load());
        QVERIFY(rig.lock.locked());
        // Setting a PIN unlocks.
        QVERIFY(awaitTask(rig.lock.setPin(QStringLiteral("1234"))));
        QVERIFY(!rig.lock.locked());

        // The time is noted on leaving and compared on return, so the clock has to move between
        // the two reports.
        rig.lifecycle.report(AppLifecycleState::paused);
        rig.clock.advance(qint64(awaySeconds) * 1000);
        rig.lifecycle.report(AppLifecycleState::resumed);
        QCOMPARE(rig.lock.locked(), locks);
        // Coming back clears the noted time whether or not it locked, so the next absence is
        // measured afresh.
        QVERIFY(!rig.lock.backgroundedAt());
    }

    void firstOfSeveralBackgroundReportsCounts()
    {
        Rig rig;
        QVERIFY(rig.prefs.setString(QStringLiteral("lock_policy"), QStringLiteral("5m")));
        awaitTask(rig.lock.load());
        QVERIFY(awaitTask(rig.lock.setPin(QStringLiteral("1234"))));
        // The absence counts from this report: 180 and 120 seconds make 300, which is just the
        // 5-minute limit. Counted from the paused report it would be 120 seconds and nothing would
        // lock.
        rig.lifecycle.report(AppLifecycleState::inactive); // 10:00:00
        rig.clock.advance(180'000);
        rig.lifecycle.report(AppLifecycleState::paused); // 10:03:00
        rig.lifecycle.report(AppLifecycleState::hidden);
        rig.clock.advance(120'000);
        rig.lifecycle.report(AppLifecycleState::resumed); // 10:05:00
        QVERIFY(rig.lock.locked());

        // Without a PIN, reports are ignored.
        Rig off;
        awaitTask(off.lock.load());
        off.lifecycle.report(AppLifecycleState::paused);
        QVERIFY(!off.lock.backgroundedAt());
        // Without a PIN even an explicit lock has no effect; otherwise there would be no way to
        // open it again.
        off.lock.lockNow();
        QVERIFY(!off.lock.locked());
    }

    void resetKeepsPolicyAndConnectOption()
    {
        Rig rig;
        awaitTask(rig.lock.load());
        QVERIFY(awaitTask(rig.lock.setPin(QStringLiteral("1234"))));
        awaitTask(rig.lock.setPolicy(LockPolicy::after15m));
        awaitTask(rig.lock.setBiometricEnabled(true));
        awaitTask(rig.lock.setRequireBiometricOnConnect(true));
        awaitTask(rig.lock.reset());
        QVERIFY(!rig.lock.hasPin() && !rig.lock.locked() && !rig.lock.biometricEnabled());
        QCOMPARE(rig.lock.policy(), LockPolicy::after15m);
        QVERIFY(rig.lock.requireBiometricOnConnect());
        QVERIFY(!rig.secrets.contains(QStringLiteral("lock_pin_hash")));
        QVERIFY(!rig.secrets.contains(QStringLiteral("lock_pin_salt")));
        // The biometric option is stored as false, not removed, while the two settings below keep
        // the values they were given.
        QCOMPARE(rig.prefs.boolean(QStringLiteral("lock_biometric_enabled")), std::optional(false));
        QCOMPARE(rig.prefs.string(QStringLiteral("lock_policy")),
                 std::optional(QStringLiteral("15m")));
        QCOMPARE(rig.prefs.boolean(QStringLiteral("lock_require_biometric_on_connect")),
                 std::optional(true));

        // A failing setter has already changed the field.
        rig.prefs.failAll = true;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 awaitTask(rig.lock.setPolicy(LockPolicy::after1m)));
        // The field is set before the write, so it shows the new policy even though the write
        // threw.
        QCOMPARE(rig.lock.policy(), LockPolicy::after1m);
    }

    void userVerification()
    {
        Rig rig;
        awaitTask(rig.lock.load());
        QVERIFY(awaitTask(rig.lock.biometricAvailable()));

        // Biometric unlock needs a PIN and the option.
        QVERIFY(!awaitTask(rig.lock.tryUnlockWithBiometric(QStringLiteral("why"))));
        // The conditions are checked before the authenticator is called, so the user sees no
        // prompt that could not unlock anything.
        QVERIFY(rig.auth.prompts.isEmpty());
        QVERIFY(awaitTask(rig.lock.setPin(QStringLiteral("1234"))));
        awaitTask(rig.lock.setBiometricEnabled(true));
        rig.lock.lockNow();
        QVERIFY(awaitTask(rig.lock.tryUnlockWithBiometric(QStringLiteral("Unlock"))));
        QVERIFY(!rig.lock.locked());

        // The connect confirmation uses the host prompt; refusal and failure give false.
        QVERIFY(awaitTask(rig.lock.authenticateForConnect(QStringLiteral("Connect?"))));
        // The text reaches the host prompt unchanged.
        QCOMPARE(rig.auth.prompts.last(), QStringLiteral("Connect?"));
        rig.auth.answer = false;
        QVERIFY(!awaitTask(rig.lock.authenticateForConnect(QStringLiteral("Connect?"))));
        // A prompt that fails is turned into false here and in the biometric unlock below, so
        // callers have no exception to handle.
        rig.auth.failPrompt = true;
        QVERIFY(!awaitTask(rig.lock.authenticateForConnect(QStringLiteral("Connect?"))));
        rig.lock.lockNow();
        QVERIFY(!awaitTask(rig.lock.tryUnlockWithBiometric(QStringLiteral("Unlock"))));
        // A failed prompt leaves the lock as it was; only a confirmed one opens it.
        QVERIFY(rig.lock.locked());
    }

    void hostWithoutVerificationRefusesConnects()
    {
        Rig rig;
        rig.auth.supported = false;
        awaitTask(rig.lock.load());
        QVERIFY(!awaitTask(rig.lock.biometricAvailable()));
        // Nobody can be confirmed, so a connect that requires it does not go ahead.
        QVERIFY(!awaitTask(rig.lock.authenticateForConnect(QStringLiteral("Connect?"))));
        // Support is checked first, so a host without it is not asked to show a prompt.
        QVERIFY(rig.auth.prompts.isEmpty());

        // No enrolled method, or a failing query, also counts as unavailable.
        rig.auth.supported = true;
        // Support alone is not enough: with no method enrolled there is nothing to confirm the
        // user with.
        rig.auth.enrolled.clear();
        QVERIFY(!awaitTask(rig.lock.biometricAvailable()));
    }
};

QTEST_GUILESS_MAIN(TestLockProvider)
#include "tst_lock_provider.moc"
