#include "qr_rig.h"

#include "app/apply_language.h"
#include "l10n/app_localizations.h"
#include "lock/lock_provider.h"
#include "screens/qr/qr_approve_confirm_screen.h"
#include "widgets/kit_dialog.h"

#include "support/fake_local_authenticator.h"

namespace {
// A signed-in device with the approval page open for a sign-in request of another device.
struct ApproveRig : SignInRig
{
    ApproveRig()
    {
        KitTimings timings = KitTimings().scaled(0.01);
        timings.snackBarDefault = 10s; // the message stays to be read
        KitTimings::setCurrent(timings);
        account.accountId =
            account.sim.addEmailAccount(AccountRig::email(), AccountRig::password());
        if (!awaitTask(account.account->login(AccountRig::email(), QStringLiteral("en"),
                                              AccountRig::password())))
            qWarning("sign-in failed");
        awaitTask(lock.load());
        AccountService other(account.sim.primaryBaseUrl(), {}, account.clock);
        const DeviceIdentity identity = awaitTask(account.deviceIds.get());
        nonce = awaitTask(other.qrStart(identity)).nonce;
        show(new QWidget);
    }

    QrApproveConfirmScreen *open(const QString &asked)
    {
        page = new QrApproveConfirmScreen(*account.account, lock, asked);
        pushAndKeep(navigator, page, result);
        return page;
    }
    // The no-lock warning, answered with `button`.
    static void answerWarning(const QString &button)
    {
        KitDialog *warning = nullptr;
        (void)QTest::qWaitFor([&] {
            warning = qobject_cast<KitDialog *>(QApplication::activeModalWidget());
            return warning != nullptr;
        });
        QVERIFY(warning);
        QTest::mouseClick(warning->findChild<QAbstractButton *>(button), Qt::LeftButton);
    }
    int approvals() const
    {
        return int(account.sim.journalFor(QStringLiteral("/v1/auth/qr/approve")).size());
    }

    FakeLocalAuthenticator auth;
    LockProvider lock{account.prefs, account.secrets, auth};
    QString nonce;
    QPointer<QrApproveConfirmScreen> page;
    PushResult result;
};
} // namespace

class TestQrApproveConfirmScreen final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { applyLanguage(QStringLiteral("en")); }

    // Busy from the first click: the owner's confirmation is still open when a second click
    // comes, and that one sends nothing.
    void aSecondClickSendsNoSecondApproval()
    {
        ApproveRig rig;
        rig.open(rig.nonce);
        auto *approve = rig.find<QAbstractButton>(QStringLiteral("qr_approve_confirm_button"));
        rig.click(QStringLiteral("qr_approve_confirm_button"));
        QVERIFY(rig.page->isBusy());
        QVERIFY(!approve->isEnabled());
        approve->click(); // a disabled button takes no click

        // Cancelled confirmation: the page is as it was.
        ApproveRig::answerWarning(QStringLiteral("dialog_cancel"));
        QTRY_VERIFY(!rig.page->isBusy());
        QVERIFY(approve->isEnabled());
        QVERIFY(rig.find<QAbstractButton>(QStringLiteral("qr_approve_cancel"))->isEnabled());
        QCOMPARE(rig.approvals(), 0);

        rig.click(QStringLiteral("qr_approve_confirm_button"));
        ApproveRig::answerWarning(QStringLiteral("dialog_confirm"));
        QTRY_VERIFY(rig.result.value.has_value());
        QCOMPARE(rig.result.value->toBool(), true);
        QCOMPARE(rig.approvals(), 1);
        QVERIFY(rig.snacks->currentText().isEmpty());
    }

    void aFailedApprovalSaysWhyBeforeClosing_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message");
        const auto l10n = AppLocalizations::current();
        QTest::newRow("code no longer valid") << "expired" << l10n->qrLoginExpiredTitle();
        QTest::newRow("already used") << "used" << l10n->qrLoginExpiredTitle();
        QTest::newRow("server in trouble") << "503" << l10n->errServerError();
        QTest::newRow("no connection") << "unreachable" << l10n->errNetworkError();
    }
    void aFailedApprovalSaysWhyBeforeClosing()
    {
        QFETCH(QString, failure);
        QFETCH(QString, message);
        ApproveRig rig;
        QString asked = rig.nonce;
        if (failure == u"expired") {
            asked = QStringLiteral("unknown-nonce");
        } else if (failure == u"used") {
            rig.open(rig.nonce);
            rig.click(QStringLiteral("qr_approve_confirm_button"));
            ApproveRig::answerWarning(QStringLiteral("dialog_confirm"));
            QTRY_VERIFY(rig.result.value.has_value());
            rig.result = {};
            // The closed page is gone before the next one opens, so the buttons found by name
            // are the new page's.
            QTRY_VERIFY(rig.page.isNull());
        } else if (failure == u"503") {
            SimFault down = fault(SimFault::Kind::Status, "POST", "/v1/auth/qr/approve");
            down.status = 503;
            rig.account.sim.addFault(down);
        } else {
            rig.account.sim.addFault(fault(SimFault::Kind::Close, "POST", "/v1/auth/qr/approve"));
        }
        rig.open(asked);
        rig.click(QStringLiteral("qr_approve_confirm_button"));
        ApproveRig::answerWarning(QStringLiteral("dialog_confirm"));
        QTRY_VERIFY_WITH_TIMEOUT(rig.result.value.has_value(), 10000);
        QCOMPARE(rig.result.value->toBool(), false);
        QCOMPARE(rig.snacks->currentText(), message);
    }
};

QTEST_MAIN(TestQrApproveConfirmScreen)
#include "tst_qr_approve_confirm_screen.moc"
