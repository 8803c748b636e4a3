#include "qr_rig.h"

#include "../../../core/tunnel/tunnel_rig.h"

#include "support/screenshot.h"
#include "support/screenshot_rows.h"
#include "support/shown_texts.h"

#include "account/qr_payload.h"
#include "app/apply_language.h"
#include "l10n/app_localizations.h"
#include "lock/lock_provider.h"
#include "screens/qr/qr_approve_confirm_screen.h"
#include "screens/qr/qr_camera_feed.h"
#include "screens/qr/qr_scan_import.h"
#include "screens/qr/qr_scanner_screen.h"
#include "tunnel/tunnel_provider.h"
#include "widgets/kit_dialog.h"
#include "widgets/kit_timings.h"

#include <QLabel>

#include "support/fake_local_authenticator.h"

namespace {
QrScannerSeams noCamera()
{
    return {[](QObject *) -> QrCameraFeed * {
        return nullptr;
    }};
}

// Cameras by name whose pictures the test hands in; records what the scanner asks of them.
class FakeCameraFeed final : public QrCameraFeed
{
public:
    FakeCameraFeed(QStringList names, int preferred, bool torch, QObject *parent)
        : QrCameraFeed(parent)
        , m_names(std::move(names))
        , m_preferred(preferred)
        , m_torchSupported(torch)
    {
    }

    QStringList cameras() const override { return m_names; }
    int preferredCamera() const override { return m_preferred; }
    void open(int index) override
    {
        opened.append(index);
        torch = false;
    }
    void stop() override { stopped = true; }
    bool torchSupported() const override { return m_torchSupported; }
    bool torchOn() const override { return torch; }
    void setTorch(bool on) override { torch = on; }
    // The camera, now running, reports whether it has a torch.
    void reportTorch(bool supported)
    {
        m_torchSupported = supported;
        emit torchSupportChanged();
    }

    QList<int> opened;
    bool stopped = false;
    bool torch = false;

private:
    QStringList m_names;
    int m_preferred;
    bool m_torchSupported;
};

// A scanner seam that makes one fake feed and leaves it in `made`.
QrScannerSeams fakeCamera(QPointer<FakeCameraFeed> &made, QStringList names, int preferred = 0,
                          bool torch = false)
{
    return {[&made, names, preferred, torch](QObject *parent) {
        made = new FakeCameraFeed(names, preferred, torch, parent);
        return made.data();
    }};
}

// Offers each picture in turn, as camera frames arriving one after another.
void offer(QPointer<QrScannerScreen> scanner, const QList<QStringList> &pictures)
{
    for (const QStringList &codes : pictures) {
        if (!scanner)
            return;
        scanner->onFrame(cameraPicture(codes));
        QTRY_VERIFY(!scanner || !scanner->decoding());
    }
}

// Keeps transient messages up long enough to be read.
void keepMessages()
{
    KitTimings timings = KitTimings().scaled(0.01);
    timings.snackBarDefault = 10s;
    KitTimings::setCurrent(timings);
}

template<typename Page>
Page *topPage(Navigator *navigator)
{
    Page *page = nullptr;
    QTest::qWaitFor([&] {
        page = qobject_cast<Page *>(navigator->currentPage());
        return page != nullptr;
    });
    return page;
}
} // namespace

class TestQrScannerScreen final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { applyLanguage(QStringLiteral("en")); }

    void decodesEachModesText_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QList<QStringList>>("pictures");
        QTest::addColumn<QString>("result");
        const QString tunnel = QStringLiteral("tavrin://u:k@203.0.113.5:8443?tr=obfs");
        const QString login = QrPayload::loginRequest(QStringLiteral("n0nce+/="));
        const QString handoff = QrPayload::handoff(QStringLiteral("h4nd0ff"));
        const QString referral = QStringLiteral("https://tavrin.test/r/abcd1234");
        const QString shouting = QStringLiteral("TAVRIN-LOGIN://?n=abc");
        QTest::newRow("tunnelLink") << int(QrScanMode::tunnelLink)
                                    << QList<QStringList>{{login}, {handoff}, {tunnel}} << tunnel;
        QTest::newRow("loginNonce skips a tunnel link")
            << int(QrScanMode::loginNonce) << QList<QStringList>{{tunnel}, {login}} << login;
        QTest::newRow("handoff") << int(QrScanMode::handoff)
                                 << QList<QStringList>{{shouting}, {handoff}} << handoff;
        QTest::newRow("either: first accepted code of a picture")
            << int(QrScanMode::either) << QList<QStringList>{{handoff, tunnel, login}} << tunnel;
        QTest::newRow("either takes a sign-in request")
            << int(QrScanMode::either) << QList<QStringList>{{handoff}, {login}} << login;
        QTest::newRow("referralLink") << int(QrScanMode::referralLink)
                                      << QList<QStringList>{{tunnel}, {referral}} << referral;
        QTest::newRow("upper case refused by every mode")
            << int(QrScanMode::either) << QList<QStringList>{{shouting}} << QString();
    }
    void decodesEachModesText()
    {
        QFETCH(int, mode);
        QFETCH(QList<QStringList>, pictures);
        QFETCH(QString, result);
        PushResult closed; // outlives the rig, whose end closes the page
        SignInRig rig;
        rig.show(new QWidget);
        QPointer<QrScannerScreen> scanner = new QrScannerScreen(QrScanMode(mode), noCamera());
        pushAndKeep(rig.navigator, scanner, closed);
        offer(scanner, pictures);
        if (result.isEmpty()) {
            QVERIFY(scanner && !closed.value);
            return;
        }
        QTRY_VERIFY(closed.value.has_value());
        QCOMPARE(closed.value->toString(), result);
    }

    void oneResultOnly()
    {
        QrScannerScreen scanner(QrScanMode::either, noCamera());
        scanner.onDetection({QString(), QStringLiteral("tavrin://a@b")});
        QVERIFY(scanner.state().done());
        // Later events give nothing more (nothing to pop: it is not on a navigator).
        scanner.onDetection({QStringLiteral("tavrin://c@d")});
        QVERIFY(scanner.state().done());
    }

    void backAlwaysWorksWithoutACamera()
    {
        const auto l10n = AppLocalizations::current();
        PushResult closed; // outlives the rig, whose end closes the page
        SignInRig rig;
        rig.show(new QWidget);
        auto *scanner = new QrScannerScreen(QrScanMode::either, noCamera());
        pushAndKeep(rig.navigator, scanner, closed);
        QVERIFY(!scanner->hasCamera());
        QCOMPARE(rig.find<QLabel>(QStringLiteral("qr_status_title"))->text(),
                 l10n->scanQrNoCameraTitle());
        QVERIFY(!rig.find<QWidget>(QStringLiteral("qr_scanner_torch"))->isVisible());
        QVERIFY(!rig.find<QWidget>(QStringLiteral("qr_scanner_switch"))->isVisible());
        rig.click(QStringLiteral("qr_status_button"));
        QTRY_VERIFY(closed.value.has_value());
        QVERIFY(!closed.value->isValid());
    }

    void pictureFromTheFeedIsDecoded()
    {
        const QString tunnel = QStringLiteral("tavrin://u:k@203.0.113.5:8443?tr=obfs");
        PushResult closed; // outlives the rig, whose end closes the page
        SignInRig rig;
        rig.show(new QWidget);
        QPointer<FakeCameraFeed> feed;
        auto *scanner = new QrScannerScreen(
            QrScanMode::tunnelLink,
            fakeCamera(feed, {QStringLiteral("front"), QStringLiteral("back")}, 1));
        pushAndKeep(rig.navigator, scanner, closed);
        QTRY_VERIFY(scanner->hasCamera());
        QCOMPARE(feed->opened, QList<int>{1}); // the preferred camera first
        QVERIFY(!rig.find<QWidget>(QStringLiteral("qr_scanner_no_camera"))->isVisible());
        emit feed->frameReady(cameraPicture({QrPayload::handoff(QStringLiteral("h"))}));
        QTRY_VERIFY(!scanner->decoding());
        QVERIFY(!closed.value);
        emit feed->frameReady(cameraPicture({tunnel}));
        QTRY_VERIFY(closed.value.has_value());
        QCOMPARE(closed.value->toString(), tunnel);
        QVERIFY(!feed || feed->stopped);
    }

    void actionsFollowTheFeed_data()
    {
        QTest::addColumn<int>("cameras");
        QTest::addColumn<bool>("torch");
        QTest::newRow("one camera, no torch") << 1 << false;
        QTest::newRow("one camera with a torch") << 1 << true;
        QTest::newRow("three cameras") << 3 << false;
    }
    void actionsFollowTheFeed()
    {
        QFETCH(int, cameras);
        QFETCH(bool, torch);
        PushResult closed; // outlives the rig, whose end closes the page
        SignInRig rig;
        rig.show(new QWidget);
        QStringList names;
        for (int i = 0; i < cameras; ++i)
            names.append(QStringLiteral("camera %1").arg(i));
        QPointer<FakeCameraFeed> feed;
        auto *scanner = new QrScannerScreen(QrScanMode::either, fakeCamera(feed, names, 0, torch));
        pushAndKeep(rig.navigator, scanner, closed);
        QTRY_VERIFY(scanner->hasCamera());
        auto *torchButton = rig.find<QAbstractButton>(QStringLiteral("qr_scanner_torch"));
        auto *switchButton = rig.find<QAbstractButton>(QStringLiteral("qr_scanner_switch"));
        QCOMPARE(torchButton->isVisible(), torch);
        QCOMPARE(switchButton->isVisible(), cameras > 1);
        // A camera that tells of its torch only once running gets the button then.
        feed->reportTorch(!torch);
        QCOMPARE(torchButton->isVisible(), !torch);
        feed->reportTorch(torch);
        QCOMPARE(torchButton->isVisible(), torch);
        if (torch) {
            torchButton->click();
            QVERIFY(feed->torch && torchButton->isChecked());
            torchButton->click();
            QVERIFY(!feed->torch && !torchButton->isChecked());
        }
        if (cameras > 1) {
            for (int i = 0; i < cameras; ++i)
                switchButton->click();
            // Round the cameras and back to the first.
            QCOMPARE(feed->opened, (QList<int>{0, 1, 2, 0}));
        }
    }

    void feedFailureShowsNoCamera()
    {
        const auto l10n = AppLocalizations::current();
        PushResult closed; // outlives the rig, whose end closes the page
        SignInRig rig;
        rig.show(new QWidget);
        QPointer<FakeCameraFeed> feed;
        auto *scanner = new QrScannerScreen(
            QrScanMode::either, fakeCamera(feed, {QStringLiteral("a"), QStringLiteral("b")}));
        pushAndKeep(rig.navigator, scanner, closed);
        QTRY_VERIFY(scanner->hasCamera());
        emit feed->failed(QStringLiteral("unplugged"));
        QVERIFY(!scanner->hasCamera());
        QTRY_VERIFY(!feed); // released
        QCOMPARE(rig.find<QLabel>(QStringLiteral("qr_status_title"))->text(),
                 l10n->scanQrNoCameraTitle());
        QVERIFY(!rig.find<QWidget>(QStringLiteral("qr_scanner_switch"))->isVisible());
        rig.click(QStringLiteral("qr_status_button"));
        QTRY_VERIFY(closed.value.has_value());
        QVERIFY(!closed.value->isValid());
    }

    void scanImports_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("configs");
        const auto l10n = AppLocalizations::current();
        QTest::newRow("tunnel link imported")
            << "tavrin://user-1:s3cr3t@203.0.113.5?tr=obfs" << l10n->scanQrSuccess() << 1;
        QTest::newRow("sign-in link without a nonce")
            << "tavrin-login://?x=1" << l10n->scanQrInvalid() << 0;
        QTest::newRow("port not a number")
            << "tavrin://u:k@h.test:80a" << l10n->scanQrInvalid() + QStringLiteral(": ") << 0;
        QTest::newRow("sign-in request while signed out")
            << QrPayload::loginRequest(QStringLiteral("abc")) << l10n->qrApproveNeedLogin() << 0;
    }
    void scanImports()
    {
        QFETCH(QString, link);
        QFETCH(QString, message);
        QFETCH(int, configs);
        TunnelRig tunnelRig;
        TunnelProvider &tunnel = tunnelRig.load();
        SignInRig rig;
        FakeLocalAuthenticator auth;
        LockProvider lock(rig.account.prefs, rig.account.secrets, auth);
        keepMessages();
        auto *root = rig.show(new QWidget);
        bool finished = false;
        auto flow = [&]() -> QCoro::Task<void> {
            co_await QrScanImport::run(root, *rig.account.account, tunnel, lock, noCamera());
            finished = true;
        };
        flow();
        offer(topPage<QrScannerScreen>(rig.navigator), {{link}});
        QTRY_VERIFY(finished);
        QTRY_VERIFY(rig.snacks->currentText().startsWith(message));
        QVERIFY(!qobject_cast<QrApproveConfirmScreen *>(rig.navigator->currentPage()));
        QCOMPARE(tunnel.configs().size(), configs);
        if (configs) {
            const QList<TunnelConfig> held = tunnel.configs(); // a copy: keep it alive
            const auto &f = held.first().fields();
            QCOMPARE(f.server, QStringLiteral("203.0.113.5:443"));
            QCOMPARE(f.userId, QStringLiteral("user-1"));
            QCOMPARE(f.psk, QStringLiteral("s3cr3t"));
            QCOMPARE(f.transport, QStringLiteral("obfs"));
            QCOMPARE(tunnel.activeIndex(), 0);
        }
    }

    void signInRequestGoesToTheApprovalPage()
    {
        TunnelRig tunnelRig;
        TunnelProvider &tunnel = tunnelRig.load();
        SignInRig rig;
        rig.account.accountId =
            rig.account.sim.addEmailAccount(AccountRig::email(), AccountRig::password());
        QVERIFY(awaitTask(rig.account.account->login(AccountRig::email(), QStringLiteral("en"),
                                                     AccountRig::password())));
        FakeLocalAuthenticator auth;
        LockProvider lock(rig.account.prefs, rig.account.secrets, auth);
        awaitTask(lock.load());
        // Another device asks to be signed in.
        AccountService other(rig.account.sim.primaryBaseUrl(), {}, rig.account.clock);
        const QrLoginStart start = awaitTask(other.qrStart(awaitTask(rig.account.deviceIds.get())));

        keepMessages();
        auto *root = rig.show(new QWidget);
        bool finished = false;
        auto flow = [&]() -> QCoro::Task<void> {
            co_await QrScanImport::run(root, *rig.account.account, tunnel, lock, noCamera());
            finished = true;
        };
        flow();
        offer(topPage<QrScannerScreen>(rig.navigator), {{QrPayload::loginRequest(start.nonce)}});
        auto *approve = topPage<QrApproveConfirmScreen>(rig.navigator);
        QVERIFY(approve);
        QCOMPARE(approve->nonce(), start.nonce);
        QVERIFY(!Screenshots::visibleTexts(approve).contains(start.nonce));
        rig.click(QStringLiteral("qr_approve_confirm_button"));
        // No app lock: the warning, then "Continue anyway".
        KitDialog *warning = nullptr;
        QTest::qWaitFor([&] {
            warning = qobject_cast<KitDialog *>(QApplication::activeModalWidget());
            return warning != nullptr;
        });
        QVERIFY(warning);
        QTest::mouseClick(warning->findChild<QAbstractButton *>(QStringLiteral("dialog_confirm")),
                          Qt::LeftButton);
        QTRY_VERIFY(finished);
        const auto approvals = rig.account.sim.journalFor(QStringLiteral("/v1/auth/qr/approve"));
        QCOMPARE(approvals.size(), 1);
        QCOMPARE(approvals.first().status, 204);
        QCOMPARE(rig.snacks->currentText(), AppLocalizations::current()->qrApproveSuccess());
        const auto body = rig.lastBody(QStringLiteral("/v1/auth/qr/approve"));
        QCOMPARE(QString::fromStdString(body.dump()),
                 QStringLiteral(R"j({"nonce":"%1","device_label":"Windows (via QR)"})j")
                     .arg(start.nonce));
        QCOMPARE(tunnel.configs().size(), 0);
    }

    void screenshots_data() { addScreenshotRows(true); }
    void screenshots()
    {
        QFETCH(ScreenshotVariant, variant);
        variant.apply();
        const auto l10n = AppLocalizations::current();
        PushResult closed; // outlives the rig, whose end closes the page
        SignInRig rig;
        rig.show(new QWidget);
        pushAndKeep(rig.navigator, new QrScannerScreen(QrScanMode::either, noCamera()), closed);
        QVERIFY(!Screenshots::capture(rig.window, QStringLiteral("qr-scanner-no-camera"), variant)
                     .isEmpty());
        verifyShownTexts(rig.window, {l10n->scanQr(), l10n->scanQrNoCameraTitle(),
                                      l10n->scanQrNoCameraBody(), l10n->wizardBack()});
    }
};

QTEST_MAIN(TestQrScannerScreen)
#include "tst_qr_scanner_screen.moc"
