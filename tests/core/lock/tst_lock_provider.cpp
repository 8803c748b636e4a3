#include "lock/lock_provider.h"

#include "support/await_task.h"
#include "support/fake_app_lifecycle.h"
#include "support/fake_local_authenticator.h"
#include "support/manual_clock.h"
#include "support/memory_preference_store.h"
#include "support/memory_secure_store.h"
#include "support/string_list.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace {
struct Rig
{
    MemoryPreferenceStore prefs;
    MemorySecureStore secrets;
    FakeLocalAuthenticator auth;
    ManualClock clock{QDateTime(QDate(2026, 1, 1), QTime(10, 0))};
    FakeAppLifecycle lifecycle;
    LockProvider lock{prefs, secrets, auth, clock, &lifecycle};
};
} // namespace

class TestLockProvider final : public QObject
{
    Q_OBJECT

private slots:
    void saltAndHashFormats()
    {
        const QString salt = LockProvider::newSalt();
        QCOMPARE(salt.size(), 24);
        QVERIFY(salt.endsWith(u"=="));
        QVERIFY(QRegularExpression(QStringLiteral("^[A-Za-z0-9_-]{22}==$")).match(salt).hasMatch());
        QVERIFY(LockProvider::newSalt() != salt);
        // sha256("abc:1234")
        QCOMPARE(
            LockProvider::hashPin(QStringLiteral("abc"), QStringLiteral("1234")),
            QStringLiteral("1755a2d5b309d75bede226f2b6cf858bb14287b917e76ad3b943de0dda4683fb"));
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
        QTest::newRow("arabic-indic") << QString::fromUtf8("١٢٣٤") << false;
    }
    void pinFormat()
    {
        QFETCH(QString, pin);
        QFETCH(bool, valid);
        Rig rig;
        awaitTask(rig.lock.load());
        QCOMPARE(awaitTask(rig.lock.setPin(pin)), valid);
        QCOMPARE(rig.secrets.contains(QStringLiteral("lock_pin_hash")), valid);
        QCOMPARE(rig.lock.hasPin(), valid);
    }

    void loadStates()
    {
        {
            Rig rig;
            rig.secrets.put(QStringLiteral("lock_pin_hash"), QString());
            QVERIFY(rig.prefs.setString(QStringLiteral("lock_policy"), QStringLiteral("2m")));
            QSignalSpy spy(&rig.lock, &LockProvider::changed);
            awaitTask(rig.lock.load());
            QVERIFY(rig.lock.loaded() && !rig.lock.hasPin() && !rig.lock.locked());
            QCOMPARE(rig.lock.policy(), LockPolicy::immediate);
            QCOMPARE(spy.count(), 1);
        }
        {
            Rig rig;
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
        const QString salt = rig.secrets.valueOf(QStringLiteral("lock_pin_salt"));
        QCOMPARE(rig.secrets.valueOf(QStringLiteral("lock_pin_hash")),
                 LockProvider::hashPin(salt, QStringLiteral("1234")));
        rig.lock.lockNow();
        QVERIFY(rig.lock.locked());
        for (int i = 0; i < 5; ++i)
            QVERIFY(!awaitTask(rig.lock.tryUnlockWithPin(QStringLiteral("0000"))));
        QVERIFY(awaitTask(rig.lock.tryUnlockWithPin(QStringLiteral("1234"))));
        QVERIFY(!rig.lock.locked());

        QVERIFY(awaitTask(rig.lock.setPin(QStringLiteral("5678"))));
        QVERIFY(rig.secrets.valueOf(QStringLiteral("lock_pin_salt")) != salt);
        rig.lock.lockNow();
        QVERIFY(!awaitTask(rig.lock.tryUnlockWithPin(QStringLiteral("1234"))));
        QVERIFY(awaitTask(rig.lock.tryUnlockWithPin(QStringLiteral("5678"))));

        // A hash write that fails puts the old salt back, so the stored PIN keeps working.
        rig.secrets.failingKeys.insert(QStringLiteral("lock_pin_hash"));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 awaitTask(rig.lock.setPin(QStringLiteral("1111"))));
        rig.secrets.failingKeys.clear();
        rig.lock.lockNow();
        QVERIFY(awaitTask(rig.lock.tryUnlockWithPin(QStringLiteral("5678"))));

        // Unreadable store or missing salt during unlock: refused.
        rig.lock.lockNow();
        rig.secrets.unreadable = true;
        QVERIFY(!awaitTask(rig.lock.tryUnlockWithPin(QStringLiteral("5678"))));
        rig.secrets.unreadable = false;
        awaitTask([&]() -> QCoro::Task<void> {
            (void)co_await rig.secrets.remove(QStringLiteral("lock_pin_salt"));
        }());
        QVERIFY(!awaitTask(rig.lock.tryUnlockWithPin(QStringLiteral("5678"))));
    }

    void policyThresholds_data()
    {
        QTest::addColumn<QString>("policy");
        QTest::addColumn<int>("awaySeconds");
        QTest::addColumn<bool>("locks");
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
        rig.secrets.put(QStringLiteral("lock_pin_hash"), QStringLiteral("x"));
        QVERIFY(rig.prefs.setString(QStringLiteral("lock_policy"), policy));
        awaitTask(rig.lock.load());
        QVERIFY(rig.lock.locked());
        // Setting a PIN unlocks.
        QVERIFY(awaitTask(rig.lock.setPin(QStringLiteral("1234"))));
        QVERIFY(!rig.lock.locked());

        rig.lifecycle.report(AppLifecycleState::paused);
        rig.clock.advance(qint64(awaySeconds) * 1000);
        rig.lifecycle.report(AppLifecycleState::resumed);
        QCOMPARE(rig.lock.locked(), locks);
        QVERIFY(!rig.lock.backgroundedAt());
    }

    void firstOfSeveralBackgroundReportsCounts()
    {
        Rig rig;
        QVERIFY(rig.prefs.setString(QStringLiteral("lock_policy"), QStringLiteral("5m")));
        awaitTask(rig.lock.load());
        QVERIFY(awaitTask(rig.lock.setPin(QStringLiteral("1234"))));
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
        QCOMPARE(rig.prefs.boolean(QStringLiteral("lock_biometric_enabled")), std::optional(false));
        QCOMPARE(rig.prefs.string(QStringLiteral("lock_policy")),
                 std::optional(QStringLiteral("15m")));
        QCOMPARE(rig.prefs.boolean(QStringLiteral("lock_require_biometric_on_connect")),
                 std::optional(true));

        // A failing setter has already changed the field.
        rig.prefs.failAll = true;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 awaitTask(rig.lock.setPolicy(LockPolicy::after1m)));
        QCOMPARE(rig.lock.policy(), LockPolicy::after1m);
    }

    void userVerification()
    {
        Rig rig;
        awaitTask(rig.lock.load());
        QVERIFY(awaitTask(rig.lock.biometricAvailable()));

        // Biometric unlock needs a PIN and the option.
        QVERIFY(!awaitTask(rig.lock.tryUnlockWithBiometric(QStringLiteral("why"))));
        QVERIFY(rig.auth.prompts.isEmpty());
        QVERIFY(awaitTask(rig.lock.setPin(QStringLiteral("1234"))));
        awaitTask(rig.lock.setBiometricEnabled(true));
        rig.lock.lockNow();
        QVERIFY(awaitTask(rig.lock.tryUnlockWithBiometric(QStringLiteral("Unlock"))));
        QVERIFY(!rig.lock.locked());

        // The connect confirmation uses the host prompt; refusal and failure give false.
        QVERIFY(awaitTask(rig.lock.authenticateForConnect(QStringLiteral("Connect?"))));
        QCOMPARE(rig.auth.prompts.last(), QStringLiteral("Connect?"));
        rig.auth.answer = false;
        QVERIFY(!awaitTask(rig.lock.authenticateForConnect(QStringLiteral("Connect?"))));
        rig.auth.failPrompt = true;
        QVERIFY(!awaitTask(rig.lock.authenticateForConnect(QStringLiteral("Connect?"))));
        rig.lock.lockNow();
        QVERIFY(!awaitTask(rig.lock.tryUnlockWithBiometric(QStringLiteral("Unlock"))));
        QVERIFY(rig.lock.locked());
    }

    void hostWithoutVerificationDoesNotBlockConnects()
    {
        Rig rig;
        rig.auth.supported = false;
        rig.auth.answer = false;
        awaitTask(rig.lock.load());
        QVERIFY(!awaitTask(rig.lock.biometricAvailable()));
        QVERIFY(awaitTask(rig.lock.authenticateForConnect(QStringLiteral("Connect?"))));
        QVERIFY(awaitTask(rig.lock.authenticateForConnect(QStringLiteral("Connect?"))));
        QVERIFY(rig.auth.prompts.isEmpty());

        // No enrolled method, or a failing query, also counts as unavailable.
        rig.auth.supported = true;
        rig.auth.enrolled.clear();
        QVERIFY(!awaitTask(rig.lock.biometricAvailable()));
    }
};

QTEST_GUILESS_MAIN(TestLockProvider)
#include "tst_lock_provider.moc"
