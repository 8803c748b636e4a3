#include "qr_rig.h"

#include "support/screenshot.h"
#include "support/screenshot_rows.h"
#include "support/shown_texts.h"

#include "account/qr_payload.h"
#include "app/apply_language.h"
#include "l10n/app_localizations.h"
#include "screens/qr/qr_code_card.h"
#include "screens/qr/qr_link_device_screen.h"

#include <QLabel>

namespace {
struct LinkRig : SignInRig
{
    explicit LinkRig(bool signIn = true)
    {
        if (signIn) {
            account.accountId =
                account.sim.addEmailAccount(AccountRig::email(), AccountRig::password());
            awaitTask(account.account->login(AccountRig::email(), QStringLiteral("en"),
                                             AccountRig::password()));
            account.drain();
        }
        show(new QWidget);
    }
    QrLinkDeviceScreen *open()
    {
        page = new QrLinkDeviceScreen(*account.account, &account.clock, {30ms, 10ms});
        pushAndKeep(navigator, page, result);
        return page;
    }
    LinkState phase() const { return page ? page->state()->phase() : LinkState::loading; }
    QString countdown() const
    {
        auto *label = window.findChild<QLabel *>(QStringLiteral("qr_countdown"));
        return label && label->isVisible() ? label->text() : QString();
    }

    QPointer<QrLinkDeviceScreen> page;
    PushResult result;
};
} // namespace

class TestQrLinkDeviceScreen final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { applyLanguage(QStringLiteral("en")); }

    void showsTheHandoffUntilItExpires()
    {
        const auto l10n = AppLocalizations::current();
        LinkRig rig;
        rig.open();
        QTRY_COMPARE(rig.phase(), LinkState::ready);
        const WebHandoff handoff = *rig.page->state()->handoff();
        QCOMPARE(shownCode(rig.page->codeCard()), QrPayload::handoff(handoff.nonce));
        // Sent without a return address.
        const auto body = rig.lastBody(QStringLiteral("/v1/auth/web-handoff"));
        QCOMPARE(QString::fromStdString(body.value("return_to", std::string("<none>"))), QString());
        const int ttl = int(handoff.ttl.count());
        QCOMPARE(rig.countdown(), l10n->qrLoginCountdown(ttl));
        rig.account.clock.advance(ttl * 1000 - 1500);
        QTRY_COMPARE(rig.countdown(), l10n->qrLoginCountdown(1));
        rig.account.clock.advance(2000);
        QTRY_COMPARE(rig.phase(), LinkState::expired);
        QVERIFY(!rig.page->state()->ticking());
        QCOMPARE(rig.find<QLabel>(QStringLiteral("qr_status_body"))->text(),
                 l10n->linkDeviceExpiredBody());
        rig.click(QStringLiteral("qr_status_button"));
        QTRY_COMPARE(rig.phase(), LinkState::ready);
        QVERIFY(rig.page->state()->handoff()->nonce != handoff.nonce);
    }

    void failures_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("phase");
        QTest::newRow("signed out") << false << 0 << int(LinkState::error);
        QTest::newRow("404") << true << 404 << int(LinkState::unsupported);
        QTest::newRow("500") << true << 500 << int(LinkState::error);
    }
    void failures()
    {
        QFETCH(bool, signedIn);
        QFETCH(int, status);
        QFETCH(int, phase);
        LinkRig rig(signedIn);
        if (status) {
            SimFault refuse = fault(SimFault::Kind::Status, "POST", "/v1/auth/web-handoff", 1);
            refuse.status = status;
            refuse.body = R"({"code":"refused"})";
            rig.account.sim.addFault(refuse);
        }
        rig.open();
        QTRY_COMPARE(int(rig.phase()), phase);
        if (phase == int(LinkState::unsupported)) {
            rig.click(QStringLiteral("qr_status_button"));
            QTRY_VERIFY(rig.result.value.has_value());
        } else if (signedIn) {
            rig.click(QStringLiteral("qr_status_button"));
            QTRY_COMPARE(rig.phase(), LinkState::ready);
        }
    }

    void screenshots_data() { addScreenshotRows(true); }
    void screenshots()
    {
        QFETCH(ScreenshotVariant, variant);
        variant.apply();
        const auto l10n = AppLocalizations::current();
        LinkRig rig;
        rig.open();
        QTRY_COMPARE(rig.phase(), LinkState::ready);
        rig.account.clock.advance(12300);
        const int left = int(rig.page->state()->handoff()->ttl.count()) - 13;
        QTRY_COMPARE(rig.countdown(), l10n->qrLoginCountdown(left));
        QVERIFY(
            !Screenshots::capture(rig.window, QStringLiteral("qr-link-device"), variant).isEmpty());
        verifyShownTexts(rig.window, {l10n->linkDeviceTitle(), l10n->linkDeviceExplain(),
                                      l10n->linkDeviceWarning()});
    }
};

QTEST_MAIN(TestQrLinkDeviceScreen)
#include "tst_qr_link_device_screen.moc"
