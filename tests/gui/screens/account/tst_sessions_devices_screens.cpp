/*
 * Opens the devices and sessions pages on a simulated account and follows what their buttons send
 * and what the pages show afterwards. Cases seed an AccountRig first, because openLoaded pushes
 * the page and waits for the list it then requests. Destructive actions go through a dialog that
 * has to be confirmed before anything is sent, and the outcome is read from the message, the
 * recorded requests and the reloaded list. Request counts are taken as differences from a number
 * noted after the first load.
 */
#include "account_rig.h"

#include "account/qr_payload.h"
#include "l10n/app_localizations.h"
#include "screens/account/device_tile.h"
#include "screens/account/devices_screen.h"
#include "screens/account/list_page_body.h"
#include "screens/account/session_tile.h"
#include "screens/account/sessions_screen.h"
#include "screens/qr/qr_approve_confirm_screen.h"
#include "screens/qr/qr_scanner_screen.h"
#include "screens/support/centered_state.h"
#include "widgets/icon_button.h"
#include "widgets/icon_label.h"
#include "widgets/label.h"
#include "widgets/outlined_button.h"

using namespace std::chrono_literals;

namespace {
std::shared_ptr<AppLocalizations> texts()
{
    return AppLocalizations::current();
}

// Pushes the page, waits up to five seconds for its list and returns the page for use in one
// expression. It returns a value, so it cannot use QVERIFY; a timeout only warns, and the caller's
// own checks then fail on the page still loading.
template<typename Page>
Page *openLoaded(AccountRig &rig, Page *page)
{
    rig.push(page);
    if (!QTest::qWaitFor([page] { return page->body()->phase() != ListPageBody::Phase::loading; },
                         5000))
        qWarning("the list did not load");
    return page;
}
} // namespace

// The devices and sessions pages against the simulated control plane: the lists as served,
// removing and ending with their confirmation, and failed lists shown as failures with Retry.
class TestSessionsDevicesScreens final : public QObject
{
    Q_OBJECT

private slots:
    // Once is enough, as no case in this class changes the look or the language.
    void initTestCase() { ScreenshotVariant{}.apply(); }

    void devicesListAndRemove()
    {
        AccountRig rig;
        rig.signIn();
        // The account may already hold devices, and the exact count and positions below need a
        // list with only these two.
        rig.account()->devices.clear();
        rig.addDevice(u"d1"_qs, u"Office laptop"_qs, 5min);
        // No label, so the page must use its text for an unknown device. An age of 40 days is past
        // the limit of 30, so a date is shown where the first device has "5 minutes ago".
        rig.addDevice(u"d2"_qs, QString(), 40 * 24h);
        auto *page = openLoaded(rig, new DevicesScreen(rig.scope()));
        QCOMPARE(page->body()->phase(), ListPageBody::Phase::shown);
        QCOMPARE(page->tiles().size(), 2);
        QCOMPARE(page->tiles()[0]->row()->titleLabel()->text(), u"Office laptop"_qs);
        QCOMPARE(page->tiles()[0]->row()->subtitleLabel()->text(), texts()->minutesAgo(5));
        QCOMPARE(page->tiles()[1]->row()->titleLabel()->text(), texts()->deviceUnknown());
        // From 30 days on, the date.
        QCOMPARE(page->tiles()[1]->row()->subtitleLabel()->text(),
                 rig.clock.now().addDays(-40).toLocalTime().toString(u"yyyy-MM-dd"_qs));

        QTest::mouseClick(page->tiles()[1]->removeButton(), Qt::LeftButton);
        KitDialog *asked = AccountRig::dialog();
        QVERIFY(asked);
        // The question must name the device as its tile does, with the text for an unknown device
        // in place of the empty label.
        QVERIFY(Screenshots::visibleTexts(asked).contains(
            texts()->deviceRevokeBody(texts()->deviceUnknown())));
        QVERIFY(AccountRig::press(u"dialog_confirm"_qs));
        QTRY_COMPARE(rig.snackTexts(), QStringList{texts()->deviceRevokeSuccess()});
        // Exactly one request, for the device of the clicked tile.
        QCOMPARE(rig.count(u"DELETE /v1/me/devices/d2"_qs), 1);
        // Retried, since the tile disappears only once the page has taken in the removal.
        QTRY_COMPARE(page->tiles().size(), 1);
        QCOMPARE(page->tiles()[0]->device().id, u"d1"_qs);
    }

    void removalRefused()
    {
        AccountRig rig;
        rig.signIn();
        rig.addDevice(u"d1"_qs, u"Office laptop"_qs, 5min);
        auto *page = openLoaded(rig, new DevicesScreen(rig.scope()));
        // The path is a pattern that covers any device id, and the error is given for one request.
        rig.answer("DELETE", u"/v1/me/devices/{id}"_qs, 500, "{}", 1);
        // Noted after the first load and before the click, so that the reload shows as exactly one
        // more.
        const int listed = rig.count(u"GET /v1/me/devices"_qs);
        // Devices already on the account are kept here, so the one just added is taken from the
        // end of the list.
        QTest::mouseClick(page->tiles().last()->removeButton(), Qt::LeftButton);
        QVERIFY(AccountRig::press(u"dialog_confirm"_qs));
        QTRY_COMPARE(rig.snackTexts(), QStringList{texts()->deviceRevokeFailed()});
        // The list is fetched again after a failed removal too.
        QTRY_COMPARE(rig.count(u"GET /v1/me/devices"_qs), listed + 1);
    }

    // A failed list is shown as a failure with Retry on both pages, not as an empty account;
    // Retry then shows the list.
    void failedList_data()
    {
        QTest::addColumn<bool>("sessions");
        QTest::newRow("devices") << false;
        QTest::newRow("sessions") << true;
    }
    void failedList()
    {
        QFETCH(bool, sessions);
        AccountRig rig;
        rig.signIn();
        rig.addDevice(u"d1"_qs, u"Office laptop"_qs, 5min);
        const QString path = sessions ? u"/v1/me/sessions"_qs : u"/v1/me/devices"_qs;
        // Set before the page is opened, as its first request is the one that must fail.
        rig.answer("GET", path, 500, "{}", 1);
        // The two screens are different types, so only the shared widget and body pointers are
        // kept and the checks below are written once.
        QWidget *page = nullptr;
        ListPageBody *body = nullptr;
        if (sessions) {
            auto *screen = openLoaded(rig, new SessionsScreen(rig.scope()));
            page = screen;
            body = screen->body();
        } else {
            auto *screen = openLoaded(rig, new DevicesScreen(rig.scope()));
            page = screen;
            body = screen->body();
        }
        QCOMPARE(body->phase(), ListPageBody::Phase::failed);
        QCOMPARE(body->state()->tone(), CenteredState::Tone::error);
        QVERIFY(body->retryButton()->isVisible());
        // The message includes the status code, so a user can tell which failure it was.
        QVERIFY(body->state()->textLabel()->text().contains(u"500"_qs));
        QTest::mouseClick(body->retryButton(), Qt::LeftButton);
        QTRY_COMPARE(body->phase(), ListPageBody::Phase::shown);
        QVERIFY(body->retryButton()->isHidden());
        QVERIFY(page->isVisible());
    }

    void emptyDevices()
    {
        AccountRig rig;
        rig.signIn();
        rig.account()->devices.clear();
        auto *page = openLoaded(rig, new DevicesScreen(rig.scope()));
        // An empty list has a phase of its own, apart from shown and failed, and offers no Retry.
        QCOMPARE(page->body()->phase(), ListPageBody::Phase::empty);
        QCOMPARE(page->body()->state()->textLabel()->text(), texts()->deviceNone());
        QVERIFY(page->body()->retryButton()->isHidden());
    }

    void sessionTiles()
    {
        AccountRig rig;
        rig.signIn();
        rig.addSession(u"Phone"_qs, u"203.0.113.9"_qs, u"Tavrin/2 (Android 14)"_qs, 5min);
        // Without a label, an address or a last use, this session has only its user agent and its
        // creation time to show.
        rig.addSession(QString(), QString(), u"Tavrin/1 (Windows 11)"_qs, std::nullopt);
        auto *page = openLoaded(rig, new SessionsScreen(rig.scope()));
        QCOMPARE(page->body()->phase(), ListPageBody::Phase::shown);
        SessionTile *phone = nullptr;
        SessionTile *unknown = nullptr;
        // The tiles are found by label, so neither their order nor other sessions on the account
        // matter.
        for (SessionTile *tile : page->tiles()) {
            if (tile->session().deviceLabel == u"Phone")
                phone = tile;
            else if (tile->session().deviceLabel.isEmpty())
                unknown = tile;
        }
        QVERIFY(phone && unknown);
        QCOMPARE(phone->row()->iconLabel()->iconName(), u"phone_android"_qs);
        QCOMPARE(phone->row()->subtitleLabel()->text(), u"Tavrin/2 (Android 14)"_qs);
        // The address and the age are joined by a dot; the session without an address must show
        // the age alone, with no separator left in front.
        QCOMPARE(phone->row()->detailLabel()->text(),
                 u"203.0.113.9 · "_qs + texts()->minutesAgo(5));
        QCOMPARE(unknown->row()->titleLabel()->text(), texts()->sessionUnknown());
        // This session has no label, so the icon can only come from "Windows" in its user agent.
        QCOMPARE(unknown->row()->iconLabel()->iconName(), u"laptop_windows"_qs);
        // Never used: the age of its creation, without an address.
        QCOMPARE(unknown->row()->detailLabel()->text(), texts()->daysAgo(3));
    }

    void endSession()
    {
        AccountRig rig;
        rig.signIn();
        SimSession *other = rig.addSession(u"Phone"_qs, u"203.0.113.9"_qs, u"Android"_qs, 5min);
        // Copied now, because ending the session removes it from the simulator and the pointer
        // must not be read after that.
        const QString id = other->id;
        auto *page = openLoaded(rig, new SessionsScreen(rig.scope()));
        // Compared as a difference, since the account may have sessions besides the added one.
        const qsizetype before = page->tiles().size();
        SessionTile *phone = nullptr;
        for (SessionTile *tile : page->tiles()) {
            if (tile->session().id == id)
                phone = tile;
        }
        QVERIFY(phone);
        QTest::mouseClick(phone->endButton(), Qt::LeftButton);
        KitDialog *asked = AccountRig::dialog();
        QVERIFY(asked);
        QVERIFY(Screenshots::visibleTexts(asked).contains(texts()->sessionRevokeBody(u"Phone"_qs)));
        QVERIFY(AccountRig::press(u"dialog_confirm"_qs));
        QTRY_COMPARE(rig.snackTexts(), QStringList{texts()->sessionRevokeSuccess()});
        QCOMPARE(rig.count(u"DELETE /v1/me/sessions/"_qs + id), 1);
        QTRY_COMPARE(page->tiles().size(), before - 1);
        // The session has to be gone from the simulator's state as well, not only from the page.
        QVERIFY(!rig.sim.state().session(id));
    }

    void endSessionSignedOut()
    {
        AccountRig rig;
        rig.signIn();
        rig.addSession(u"Phone"_qs, u"203.0.113.9"_qs, u"Android"_qs, 5min);
        auto *page = openLoaded(rig, new SessionsScreen(rig.scope()));
        // Logging out after the list has loaded leaves its tiles on the page, so a session can
        // still be picked although nobody is signed in.
        awaitTask(rig.scope().account().logout());
        QTest::mouseClick(page->tiles().first()->endButton(), Qt::LeftButton);
        QVERIFY(AccountRig::press(u"dialog_confirm"_qs));
        QTRY_COMPARE(rig.snackTexts(), QStringList{texts()->sessionRevokeFailed()});
        // The list is loaded again after the failure. Signed out, it ends as empty and not as
        // failed.
        QTRY_COMPARE(page->body()->phase(), ListPageBody::Phase::empty);
    }

    // Scanning another device's sign-in code: leaving the scanner or declining the approval
    // says nothing and loads nothing; a code without a nonce is refused; an approval is
    // reported and the list loaded again.
    void addByQr_data()
    {
        QTest::addColumn<QString>("scanned"); // "" leaves the scanner
        QTest::addColumn<int>("approval");    // -1 not reached, 0 declined, 1 approved
        QTest::addColumn<QString>("message");
        QTest::newRow("left the scanner") << QString() << -1 << QString();
        // The prefix alone is recognised as a sign-in code but carries no nonce, so the approval
        // page must not open.
        QTest::newRow("no nonce") << QrPayload::loginPrefix() << -1
                                  << texts()->qrLoginRejectedTitle();
        QTest::newRow("declined") << QrPayload::loginRequest(u"n-1"_qs) << 0 << QString();
        QTest::newRow("approved") << QrPayload::loginRequest(u"n-1"_qs) << 1
                                  << texts()->qrApproveSuccess();
    }
    void addByQr()
    {
        QFETCH(QString, scanned);
        QFETCH(int, approval);
        QFETCH(QString, message);
        AccountRig rig;
        rig.signIn();
        auto *page = openLoaded(rig, new SessionsScreen(rig.scope()));
        // Noted before scanning, so that an approval shows as one more request and the other
        // outcomes as none.
        const int listed = rig.count(u"GET /v1/me/sessions"_qs);
        QTest::mouseClick(page->scanButton(), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<QrScannerScreen *>(rig.navigator->currentPage()));
        // The scanner is closed from here with the result it would return, so no camera is needed.
        // An invalid QVariant stands for leaving without a code.
        rig.navigator->pop(scanned.isEmpty() ? QVariant() : QVariant(scanned));
        // Rows with -1 must never reach the approval page, so it is neither awaited nor closed for
        // them.
        if (approval >= 0) {
            QrApproveConfirmScreen *approve = nullptr;
            QTRY_VERIFY(approve =
                            qobject_cast<QrApproveConfirmScreen *>(rig.navigator->currentPage()));
            QCOMPARE(approve->nonce(), u"n-1"_qs);
            rig.navigator->pop(approval == 1);
        }
        QTRY_COMPARE(rig.navigator->currentPage(), page);
        // Two rows expect no message at all, and that would also be true just before a late one
        // appeared, so outstanding work is let through first.
        rig.drain();
        QCOMPARE(rig.snackTexts(), message.isEmpty() ? QStringList() : QStringList{message});
        QTRY_COMPARE(rig.count(u"GET /v1/me/sessions"_qs), listed + (approval == 1 ? 1 : 0));
    }
};

QTEST_MAIN(TestSessionsDevicesScreens)
#include "tst_sessions_devices_screens.moc"
