#include "qr_rig.h"

#include "support/screenshot.h"
#include "support/screenshot_rows.h"
#include "support/shown_texts.h"

#include "account/qr_payload.h"
#include "app/apply_language.h"
#include "l10n/app_localizations.h"
#include "screens/qr/qr_code_card.h"
#include "screens/qr/qr_login_display_screen.h"

#include <QLabel>

namespace {
// The QR sign-in page over the simulator, which reads the test's manual clock too.
struct QrLoginRig : SignInRig
{
    QrLoginRig()
    {
        account.sim.state().setClock([this] { return account.clock.now(); });
        show(new QWidget);
    }

    QrLoginDisplayScreen *open(std::chrono::milliseconds tick = 10ms)
    {
        QrLoginSeams seams;
        seams.deviceIds = &account.deviceIds;
        seams.clock = &account.clock;
        seams.timings = {30ms, tick};
        page = new QrLoginDisplayScreen(*account.account, seams);
        pushAndKeep(navigator, page, result);
        return page;
    }
    QrState phase() const { return page ? page->state()->phase() : QrState::loading; }
    QString nonce() const { return page->state()->start()->nonce; }
    QString countdown() const
    {
        auto *label = window.findChild<QLabel *>(QStringLiteral("qr_countdown"));
        return label && label->isVisible() ? label->text() : QString();
    }
    int requests(const char *path) const
    {
        return int(account.sim.journalFor(QString::fromUtf8(path)).size());
    }

    QPointer<QrLoginDisplayScreen> page;
    PushResult result;
};

QString expiresIn(int seconds)
{
    return AppLocalizations::current()->qrLoginCountdown(seconds);
}
} // namespace

class TestQrLoginDisplayScreen final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { applyLanguage(QStringLiteral("en")); }

    void showsTheRequestAndSignsInOnceApproved()
    {
        QrLoginRig rig;
        rig.open();
        QTRY_COMPARE(rig.phase(), QrState::waiting);
        QCOMPARE(shownCode(rig.page->codeCard()), QrPayload::loginRequest(rig.nonce()));
        QCOMPARE(rig.countdown(), expiresIn(120));

        // Another signed-in device approves.
        const QString id =
            rig.account.sim.addEmailAccount(AccountRig::email(), AccountRig::password());
        Q_UNUSED(id);
        AccountService other(rig.account.sim.primaryBaseUrl(), {}, rig.account.clock);
        const DeviceIdentity identity = awaitTask(rig.account.deviceIds.get());
        const Session approver = awaitTask(other.login(
            identity, AccountRig::email(), QStringLiteral("en"), AccountRig::password()));
        awaitTask(other.qrApprove(approver.accessToken, QStringLiteral("Other"), rig.nonce()));

        QTRY_VERIFY(rig.result.value.has_value());
        QCOMPARE(rig.result.value->toBool(), true);
        QVERIFY(rig.signedIn());
        rig.account.drain();
        // Exactly one poll was answered with the session.
        int approvedPolls = 0;
        for (const SimJournalEntry &e :
             rig.account.sim.journalFor(QStringLiteral("/v1/auth/qr/poll")))
            approvedPolls += e.status == 200 ? 1 : 0;
        QCOMPARE(approvedPolls, 1);
    }

    void pollsOneAtATime()
    {
        QrLoginRig rig;
        SimFault slow = fault(SimFault::Kind::SlowHead, "GET", "/v1/auth/qr/poll");
        slow.delayMs = 300;
        rig.account.sim.addFault(slow);
        rig.open();
        QTRY_COMPARE(rig.phase(), QrState::waiting);
        QTRY_COMPARE(rig.requests("/v1/auth/qr/poll"), 1);
        // Ten poll periods pass while the first answer is held.
        QTest::qWait(200);
        QCOMPARE(rig.requests("/v1/auth/qr/poll"), 1);
        rig.account.sim.clearFaults();
        QTRY_VERIFY(rig.requests("/v1/auth/qr/poll") > 1);
    }

    void theStartOutlivesAChangeOfServer()
    {
        QrLoginRig rig;
        SimFault slow = fault(SimFault::Kind::SlowHead, "POST", "/v1/auth/qr/start");
        slow.delayMs = 150;
        rig.account.sim.addFault(slow);
        rig.open();
        QTRY_COMPARE(rig.requests("/v1/auth/qr/start"), 1);
        QVERIFY(!rig.account.services.empty());
        const std::weak_ptr<AccountService> asked = rig.account.services.back();
        // The holder replaces its client while the start is still being answered.
        awaitTask(rig.account.account->setServerUrl(rig.account.sim.frontBaseUrls().first()));
        QVERIFY(rig.account.account->sharedService() != asked.lock());
        QVERIFY(!asked.expired()); // the page keeps the client it asked
        QTRY_COMPARE(rig.phase(), QrState::waiting);
    }

    void countdownEndsTheWaitAtTheExpiry()
    {
        QrLoginRig rig;
        // The control plane never answers a poll: only the countdown can end the wait.
        rig.account.sim.addFault(fault(SimFault::Kind::Status, "GET", "/v1/auth/qr/poll"));
        rig.open();
        QTRY_COMPARE(rig.phase(), QrState::waiting);
        rig.account.clock.advance(120000 - 2600);
        QTRY_COMPARE(rig.countdown(), expiresIn(2));
        rig.account.clock.advance(2200);
        QTRY_COMPARE(rig.countdown(), expiresIn(0));
        QCOMPARE(rig.phase(), QrState::waiting);
        rig.account.clock.advance(500);
        QTRY_COMPARE(rig.phase(), QrState::expired);
        QVERIFY(!rig.page->state()->polling() && !rig.page->state()->ticking());
        // "New QR code" asks for a fresh request.
        rig.account.sim.clearFaults();
        const QString first = rig.nonce();
        rig.click(QStringLiteral("qr_status_button"));
        QTRY_COMPARE(rig.phase(), QrState::waiting);
        QVERIFY(rig.nonce() != first);
        QCOMPARE(rig.requests("/v1/auth/qr/start"), 2);
    }

    void anExpiryInThePastShowsZeroFirst()
    {
        QrLoginRig rig;
        rig.account.sim.state().settings().qrTtlSec = -5;
        rig.account.sim.addFault(fault(SimFault::Kind::Status, "GET", "/v1/auth/qr/poll"));
        rig.open(300ms);
        QTRY_VERIFY(rig.phase() != QrState::loading);
        QCOMPARE(rig.phase(), QrState::waiting);
        QCOMPARE(rig.page->state()->remaining().count(), 0);
        QTRY_COMPARE(rig.phase(), QrState::expired);
    }

    void controlPlaneAnswers_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("phase");
        QTest::addColumn<QString>("title");
        const auto l10n = AppLocalizations::current();
        QTest::newRow("rejected") << "reject" << int(QrState::rejected)
                                  << l10n->qrLoginRejectedTitle();
        QTest::newRow("expired") << "expire" << int(QrState::expired)
                                 << l10n->qrLoginExpiredTitle();
    }
    void controlPlaneAnswers()
    {
        QFETCH(QString, answer);
        QFETCH(int, phase);
        QFETCH(QString, title);
        QrLoginRig rig;
        rig.open();
        QTRY_COMPARE(rig.phase(), QrState::waiting);
        SimQrLogin &login = rig.account.sim.state().qrLogins()[rig.nonce()];
        if (answer == u"reject")
            login.state = SimQrLogin::State::Rejected;
        else
            login.expiresAt = rig.account.clock.now().addSecs(-1);
        QTRY_COMPARE(int(rig.phase()), phase);
        QCOMPARE(rig.find<QLabel>(QStringLiteral("qr_status_title"))->text(), title);
        QVERIFY(!rig.page->state()->polling() && !rig.page->state()->ticking());
        rig.click(QStringLiteral("qr_status_button"));
        QTRY_COMPARE(rig.phase(), QrState::waiting);
        QCOMPARE(rig.requests("/v1/auth/qr/start"), 2);
    }

    void startRefusals_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("phase");
        QTest::newRow("404 unsupported") << 404 << int(QrState::unsupported);
        QTest::newRow("429 rate limit") << 429 << int(QrState::error);
        QTest::newRow("500") << 500 << int(QrState::error);
    }
    void startRefusals()
    {
        QFETCH(int, status);
        QFETCH(int, phase);
        QrLoginRig rig;
        SimFault refuse = fault(SimFault::Kind::Status, "POST", "/v1/auth/qr/start", 1);
        refuse.status = status;
        refuse.body = R"({"code":"refused"})";
        rig.account.sim.addFault(refuse);
        rig.open();
        QTRY_COMPARE(int(rig.phase()), phase);
        rig.click(QStringLiteral("qr_status_button"));
        if (phase == int(QrState::unsupported)) {
            // "Back to sign-in" leaves the page without a result.
            QTRY_VERIFY(rig.result.value.has_value());
            QVERIFY(!rig.result.value->isValid());
            QCOMPARE(rig.requests("/v1/auth/qr/start"), 1);
        } else {
            QTRY_COMPARE(rig.phase(), QrState::waiting);
            QCOMPARE(rig.requests("/v1/auth/qr/start"), 2);
        }
    }

    void leavingStopsPolling()
    {
        QrLoginRig rig;
        rig.open();
        QTRY_COMPARE(rig.phase(), QrState::waiting);
        rig.navigator->pop();
        QTRY_VERIFY(!rig.page);
        rig.account.drain();
        const int polls = rig.requests("/v1/auth/qr/poll");
        QTest::qWait(100);
        QCOMPARE(rig.requests("/v1/auth/qr/poll"), polls);
    }

    void screenshots_data() { addScreenshotRows(true); }
    void screenshots()
    {
        QFETCH(ScreenshotVariant, variant);
        variant.apply();
        const auto l10n = AppLocalizations::current();
        QrLoginRig rig;
        rig.account.sim.addFault(fault(SimFault::Kind::Status, "GET", "/v1/auth/qr/poll"));
        rig.open();
        QTRY_COMPARE(rig.phase(), QrState::waiting);
        rig.account.clock.advance(120000 - 87400);
        QTRY_COMPARE(rig.countdown(), expiresIn(87));
        QVERIFY(!Screenshots::capture(rig.window, QStringLiteral("qr-login"), variant).isEmpty());
        verifyShownTexts(rig.window, {l10n->qrLoginTitle(), l10n->qrLoginExplain(), expiresIn(87),
                                      l10n->qrLoginWaitingHint()});
        QCOMPARE(shownCode(rig.page->codeCard()), QrPayload::loginRequest(rig.nonce()));
        rig.account.clock.advance(90000);
        QTRY_COMPARE(rig.phase(), QrState::expired);
        QVERIFY(!Screenshots::capture(rig.window, QStringLiteral("qr-login-expired"), variant)
                     .isEmpty());
        verifyShownTexts(rig.window, {l10n->qrLoginExpiredTitle(), l10n->qrLoginRefresh()});
    }
};

QTEST_MAIN(TestQrLoginDisplayScreen)
#include "tst_qr_login_display_screen.moc"
