/*
 * Takes the local authentication gate through its outcomes and checks which end in true and which
 * in false. The gate is a coroutine that waits for the user, so runGate() starts it, the test
 * drives the dialog meanwhile, and the result is polled for. The PIN and the biometric setting go
 * into the rig's lock before the gate starts, since they choose its path: without a lock it asks
 * for confirmation, an accepted biometric ends it, and a refused one leads to the PIN field.
 */
#include "../settings/security_rig.h"

#include "app/apply_language.h"
#include "screens/lock/local_auth_gate.h"
#include "widgets/text_field.h"

#include <QLabel>

namespace {
// A QCoro task starts at once and runs on when the returned object is dropped, as the callers do
// here. Control comes back at the first wait, with `result` still empty. `result` and `lock` are
// references, so both must live until the gate has ended.
QCoro::Task<void> runGate(QWidget *context, LockProvider &lock, std::optional<bool> &result)
{
    auto gate = showLocalAuthGate(context, lock, QStringLiteral("Unlock Tavrin"));
    result = co_await std::move(gate);
}
} // namespace

class TestLocalAuthGate final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { applyLanguage(QStringLiteral("en")); }

    void withoutALockTheUserDecides_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("goesOn");
        QTest::newRow("continue anyway") << "dialog_confirm" << true;
        QTest::newRow("cancel") << "dialog_cancel" << false;
        QTest::newRow("escape") << "" << false;
    }
    void withoutALockTheUserDecides()
    {
        QFETCH(QString, button);
        QFETCH(bool, goesOn);
        SecurityRig rig;
        rig.show(new QWidget);
        // Optional because false is a proper answer: an empty value means that the gate is still
        // waiting.
        std::optional<bool> result;
        runGate(&rig.window, rig.lock, result);
        // Taken without polling, as the gate opens its dialog before it first waits.
        KitDialog *dialog = SecurityRig::dialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("App lock isn't enabled"));
        if (button.isEmpty())
            dialog->reject();
        else
            SecurityRig::press(dialog, button);
        QTRY_VERIFY(result.has_value());
        QCOMPARE(*result, goesOn);
        QVERIFY(!dialog->findChild<TextField *>(QStringLiteral("pin-prompt-field")));
    }

    void biometricSuccessNeedsNoPin()
    {
        SecurityRig rig;
        QVERIFY(awaitTask(rig.lock.setPin(QStringLiteral("1234"))));
        awaitTask(rig.lock.setBiometricEnabled(true));
        rig.auth.answer = true;
        rig.show(new QWidget);
        std::optional<bool> result;
        runGate(&rig.window, rig.lock, result);
        QTRY_VERIFY(result.has_value());
        QVERIFY(*result);
        // Exactly one prompt, carrying the reason that runGate() passed to the gate.
        QCOMPARE(rig.auth.prompts, QStringList{QStringLiteral("Unlock Tavrin")});
    }

    void refusedBiometricFallsThroughToThePin()
    {
        SecurityRig rig;
        QVERIFY(awaitTask(rig.lock.setPin(QStringLiteral("1234"))));
        awaitTask(rig.lock.setBiometricEnabled(true));
        // As on Windows: every biometric-only request is refused at once.
        rig.auth.answer = false;
        rig.show(new QWidget);
        std::optional<bool> result;
        runGate(&rig.window, rig.lock, result);
        KitDialog *dialog = SecurityRig::dialog();
        QVERIFY(dialog);
        auto *field = dialog->findChild<TextField *>(QStringLiteral("pin-prompt-field"));
        QVERIFY(field);
        // Only digits go in, at most six.
        QTest::keyClicks(field, QStringLiteral("12a34567"));
        // The letter is dropped from 12a34567, which leaves 1234567; the seventh digit no longer
        // fits, so 123456 remains.
        QCOMPARE(field->text(), QStringLiteral("123456"));
        // The field is full at six digits, so it must be emptied before the real PIN can be typed.
        field->clear();
        QTest::keyClicks(field, QStringLiteral("1234"));
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY(result.has_value());
        QVERIFY(*result);
    }

    void cancelledPromptRefuses()
    {
        SecurityRig rig;
        QVERIFY(awaitTask(rig.lock.setPin(QStringLiteral("1234"))));
        rig.show(new QWidget);
        std::optional<bool> result;
        runGate(&rig.window, rig.lock, result);
        // Biometrics were not enabled here, so the PIN dialog comes up without a refused prompt
        // before it.
        KitDialog *dialog = SecurityRig::dialog();
        QVERIFY(dialog);
        // Escape closes it as a cancel.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(result.has_value());
        QVERIFY(!*result);
    }
};

QTEST_MAIN(TestLocalAuthGate)
#include "tst_local_auth_gate.moc"
