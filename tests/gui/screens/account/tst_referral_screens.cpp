/*
 * Drives the two referral pages through their real widgets and compares what they show with what a
 * simulated server was told to answer. Cases build their own BillingRig, seed its account or a
 * canned answer, push a page and wait for its phase to leave loading before they read labels or
 * click. Seeding has to come before the push, because opening a page already sends its request.
 * The template helpers serve both pages through the accessors they share, while the language set
 * by a case is shared by the whole process and is therefore put back after each one.
 */
#include "billing_rig.h"

#include "../qr/qr_rig.h"

#include "app/main_screen.h"
#include "app/shell_screens.h"
#include "l10n/app_localizations.h"
#include "screens/account/invited_tile.h"
#include "screens/account/referral_load_error.h"
#include "screens/account/referral_screen.h"
#include "screens/account/referral_stats_screen.h"
#include "screens/account/stat_chip.h"
#include "screens/connect/invite_chip.h"
#include "screens/qr/qr_code_card.h"
#include "screens/support/centered_state.h"
#include "screens/support/pull_to_refresh.h"
#include "widgets/filled_button.h"
#include "widgets/icon_button.h"
#include "widgets/label.h"
#include "widgets/outlined_button.h"
#include "widgets/staged_build.h"
#include "widgets/tinted_box.h"

namespace {
// Looked up on each call instead of being kept, so an expected text is in the language in force at
// that moment.
std::shared_ptr<AppLocalizations> texts()
{
    return AppLocalizations::current();
}

// Turns the event loop until the page leaves loading, for at most five seconds, and returns false
// on a timeout. True covers both shown and failed, so callers compare the phase afterwards.
template<typename Page>
bool settled(Page *page)
{
    return QTest::qWaitFor([page] { return page->phase() != Page::Phase::loading; }, 5000);
}

// The parts of a referral page that are built behind its progress.
QList<QObject *> builtParts(ReferralScreen *page)
{
    // These accessors return null until the staged build has made the part, and the list is a
    // snapshot of the pointers: call it again after the build to see the new ones.
    return {page->pull(),      page->loadError(),      page->qrCode(),
            page->linkLabel(), page->copyLinkButton(), page->copyCodeButton()};
}
// The overload for the statistics page, picked by the pointer's type, which lets the template
// below use one name for both pages.
QList<QObject *> builtParts(ReferralStatsScreen *page)
{
    return {page->pull(),        page->loadError(),   page->invitedChip(),
            page->pendingChip(), page->grantedChip(), page->emptyLabel()};
}

// Opens `Page` and follows its staged build: nothing of it while it opens, all of it before an
// answer shows, the answer once it is in.
template<typename Page>
void buildsBehindItsProgress(bool held)
{
    BillingRig rig;
    rig.signIn();
    // The hold has to be in place before the page is made, since its opening request is the one to
    // delay.
    if (held)
        rig.hold(u"/v1/me/referrals"_qs, 300);
    // The event loop turns here, while the page does not exist yet, so none of these turns can
    // advance its build.
    rig.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
    // Pushed as the application does, without turning the loop in between.
    auto *page = new Page(rig.scope(), rig.navigator);
    auto pushed = rig.navigator->push(page);
    // Holds only while no event loop has run since the constructor; a wait placed above this check
    // would let the first stages build their parts.
    for (QObject *part : builtParts(page))
        QCOMPARE(part, nullptr);
    // The page type depends on the template argument, so the word template is needed for findChild
    // to be parsed as a template call.
    auto *build = page->template findChild<StagedBuild *>();
    QVERIFY(build && !build->isFinished());
    QCOMPARE(page->phase(), Page::Phase::loading);
    // This branch shows that the build does not depend on the answer: it reaches its end while the
    // request is still open.
    if (held) {
        // Built while the answer is held: there, and hidden behind the progress.
        QTRY_VERIFY(build->isFinished());
        // A finished build alone must not end the loading phase. The hold has to outlast the
        // build, or the answer could already have moved the page to shown here.
        QCOMPARE(page->phase(), Page::Phase::loading);
        QVERIFY(page->loadError()->isHidden());
        QVERIFY(!page->pull()->isEnabled());
    }
    // An answer never shows a page half built: one in early waits for the last stage.
    bool halfShown = false;
    // The predicate runs between turns of the event loop and the wait stops at the first poll that
    // finds an answer. So halfShown reports the build at that poll: shown with stages left gives
    // true and fails the check, shown with a finished build gives false.
    QVERIFY(QTest::qWaitFor(
        [&] {
            const bool answered = page->phase() != Page::Phase::loading;
            halfShown = halfShown || (answered && !build->isFinished());
            return answered;
        },
        5000));
    QVERIFY(!halfShown);
    // Asked for again, because the first list holds the null pointers taken before the build.
    for (QObject *part : builtParts(page))
        QVERIFY(part);
    // With a 200 answer both pages must end in shown, with the error view built but hidden and
    // pulling enabled again.
    QCOMPARE(page->phase(), Page::Phase::shown);
    QVERIFY(page->loadError()->isHidden());
    QVERIFY(page->pull()->isEnabled());
}
} // namespace

// The invitation page and the invite statistics against the simulated control plane, and the
// connect screen's invite chip that opens the first.
class TestReferralScreens final : public QObject
{
    Q_OBJECT

private slots:
    // Expected texts such as the English link and dates rely on this default look, so it is
    // applied before the first case runs.
    void initTestCase() { ScreenshotVariant{}.apply(); }
    // Qt Test calls this after every case and every data row. Without it the kk and fa rows of
    // linkFollowsServerAndLanguage would leave their language to the cases that follow.
    void cleanup() { ScreenshotVariant{}.apply(); }

    void showsTheCodeAsLinkAndQr()
    {
        BillingRig rig;
        rig.signIn();
        // Set before the push: the page loads once on opening, so a later change would not reach
        // it without a refresh.
        rig.account()->referralCode = u"K7Q2-AB"_qs;
        auto *page = rig.push(new ReferralScreen(rig.scope()));
        QVERIFY(settled(page));
        QCOMPARE(page->phase(), ReferralScreen::Phase::shown);
        // The whole list is compared, so a second load or another recorded call on opening would
        // fail here too.
        QCOMPARE(rig.requests(), QStringList{u"GET /v1/me/referrals"_qs});
        // The simulator's address ends in "/api": the link starts without it.
        QString origin = rig.sim.primaryBaseUrl();
        origin.chop(4);
        // The "en" segment is the language of the default look, and the code stands in the query
        // with its hyphen as it is.
        const QString link = origin + u"/app/en/sign-up?ref=K7Q2-AB"_qs;
        QCOMPARE(page->linkLabel()->text(), link);
        QCOMPARE(shownCode(page->qrCode()), link);
        QCOMPARE(page->copyCodeButton()->text(), u"K7Q2-AB"_qs);

        // The clipboard is read after each click, since the second copy replaces the first.
        QTest::mouseClick(page->copyLinkButton(), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), link);
        QTest::mouseClick(page->copyCodeButton(), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), u"K7Q2-AB"_qs);
        // Two equal entries are expected: both buttons report with the same text, and each copy
        // adds its own message.
        QTRY_COMPARE(rig.snackTexts(),
                     (QStringList{texts()->referralCopied(), texts()->referralCopied()}));
    }

    void linkFollowsServerAndLanguage_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("start");
        // Only a trailing "/api" is dropped from the server address. Another path such as "/base"
        // stays, and "/app", the language and the sign-up path are added after it.
        QTest::newRow("no /api") << u"https://cp.tavrin.test/base"_qs << u"kk"_qs
                                 << u"https://cp.tavrin.test/base/app/kk/sign-up?ref="_qs;
        QTest::newRow("/api removed") << u"https://cp.tavrin.test/api"_qs << u"fa"_qs
                                      << u"https://cp.tavrin.test/app/fa/sign-up?ref="_qs;
    }
    void linkFollowsServerAndLanguage()
    {
        QFETCH(QString, server);
        QFETCH(QString, language);
        QFETCH(QString, start);
        BillingRig rig;
        rig.signIn();
        ScreenshotVariant{ThemeBrightness::light, language, false}.apply();
        // Awaited so that the new server address is in force before the page is made and asked for
        // its link.
        awaitTask(rig.scope().account().setServerUrl(server));
        auto *page = rig.push(new ReferralScreen(rig.scope()));
        // The link is built directly from a code given here, so the result does not depend on any
        // answer. The first row must end in "/base/app/kk/sign-up?ref=Z9".
        QCOMPARE(page->_shareLink(u"Z9"_qs), start + u"Z9"_qs);
    }

    // Every way the data may be missing shows the one error view; Retry asks again.
    void failures_data()
    {
        QTest::addColumn<QString>("cause");
        // The three causes differ in kind: no session to ask with, an error status, and a
        // successful answer that carries an empty code.
        QTest::newRow("signed out") << u"signed out"_qs;
        QTest::newRow("server error") << u"500"_qs;
        QTest::newRow("no code") << u"no code"_qs;
    }
    void failures()
    {
        QFETCH(QString, cause);
        BillingRig rig;
        if (cause == u"signed out")
            rig.loadedAccount();
        else
            rig.signIn();
        // The canned error serves a single request, which leaves the simulator's normal answer for
        // the Retry further down.
        if (cause == u"500")
            rig.answer("GET", u"/v1/me/referrals"_qs, 500, "{}", 1);
        // The simulator still answers normally here; the invitation page itself must treat the
        // empty code as a failure, as it has nothing to share.
        if (cause == u"no code")
            rig.account()->referralCode.clear();
        auto *page = rig.push(new ReferralScreen(rig.scope()));
        QVERIFY(settled(page));
        QCOMPARE(page->phase(), ReferralScreen::Phase::failed);
        QVERIFY(page->loadError()->isVisible());
        QCOMPARE(page->loadError()->state()->textLabel()->text(), texts()->referralLoadError());
        // Only the server error goes away by itself. A retry in the other two rows would meet the
        // same missing session or empty code.
        if (cause != u"500")
            return;
        QTest::mouseClick(page->loadError()->retryButton(), Qt::LeftButton);
        // This also needs the click to set loading at once: were the phase still failed, settled
        // would return immediately and the next compare would fail.
        QVERIFY(settled(page));
        QCOMPARE(page->phase(), ReferralScreen::Phase::shown);
        QVERIFY(page->loadError()->isHidden());
    }

    void refreshShowsTheSpinnerUntilTheAnswer()
    {
        BillingRig rig;
        rig.signIn();
        auto *page = rig.push(new ReferralScreen(rig.scope()));
        QVERIFY(settled(page));
        // Placed after the first load, so that only the refresh is delayed and its loading phase
        // can be observed.
        rig.hold(u"/v1/me/referrals"_qs, 300);
        rig.account()->referralCode = u"NEWCODE1"_qs;
        // The refresh sets loading before it first waits, so the two checks below hold without
        // turning the event loop. Pulling is disabled meanwhile, so the user cannot start a second
        // refresh by it.
        auto refreshing = page->_refresh();
        QCOMPARE(page->phase(), ReferralScreen::Phase::loading);
        QVERIFY(!page->pull()->isEnabled());
        // The task is moved into awaitTask and must not be used afterwards; once it returns, the
        // new answer is already on the page.
        awaitTask(std::move(refreshing));
        QCOMPARE(page->phase(), ReferralScreen::Phase::shown);
        QCOMPARE(page->copyCodeButton()->text(), u"NEWCODE1"_qs);
    }

    void statsActionOpensTheStatistics()
    {
        BillingRig rig;
        rig.signIn();
        auto *page = rig.push(new ReferralScreen(rig.scope()));
        QVERIFY(settled(page));
        QTest::mouseClick(page->statsButton(), Qt::LeftButton);
        // The cast gives null while another page is current, so the macro keeps trying until the
        // navigation has happened.
        QTRY_VERIFY(qobject_cast<ReferralStatsScreen *>(rig.navigator->currentPage()));
    }

    void inviteChipOpensTheInvitation()
    {
        BillingRig rig;
        rig.signIn();
        // The main screen becomes the root instead of a pushed page, so the invitation opened by
        // the chip lies on top of it as the current page.
        rig.navigator->setRoot(new MainScreen(rig.scope(), ShellScreens::standard()));
        rig.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
        InviteChip *chip = nullptr;
        // The chip may not exist on the first tries. The assignment is repeated with each try, and
        // the null check comes first, so isVisible is called only on a chip that was found.
        QTRY_VERIFY((chip = rig.window.findChild<InviteChip *>()) && chip->isVisible());
        QTest::mouseClick(chip, Qt::LeftButton);
        ReferralScreen *page = nullptr;
        QTRY_VERIFY((page = qobject_cast<ReferralScreen *>(rig.navigator->currentPage())));
        QVERIFY(settled(page));
        QCOMPARE(page->phase(), ReferralScreen::Phase::shown);
    }

    // Both pages open on their progress; the rest is built over the next turns, whether the
    // answer comes before the build is done or after.
    void buildsBehindTheProgress_data()
    {
        // The page type is a template argument fixed at compile time, so a flag in the row chooses
        // between the two instantiations.
        QTest::addColumn<bool>("stats");
        QTest::addColumn<bool>("held");
        QTest::newRow("invitation, quick answer") << false << false;
        QTest::newRow("invitation, late answer") << false << true;
        QTest::newRow("statistics, quick answer") << true << false;
        QTest::newRow("statistics, late answer") << true << true;
    }
    // A failed check inside the helper returns only from the helper. That is enough because
    // nothing follows its call here.
    void buildsBehindTheProgress()
    {
        QFETCH(bool, stats);
        QFETCH(bool, held);
        if (stats)
            buildsBehindItsProgress<ReferralStatsScreen>(held);
        else
            buildsBehindItsProgress<ReferralScreen>(held);
    }

    void statistics()
    {
        BillingRig rig;
        rig.signIn();
        rig.addInvitee(u"ada@invite.test"_qs, true, 9);
        rig.addInvitee(u"bob@invite.test"_qs, false, 2);
        auto *page = rig.push(new ReferralStatsScreen(rig.scope()));
        QVERIFY(settled(page));
        QCOMPARE(page->phase(), ReferralStatsScreen::Phase::shown);
        // Two invitees, one granted and one pending: the invited number counts both, the other two
        // split it.
        QCOMPARE(page->invitedChip()->valueLabel()->text(), u"2"_qs);
        QCOMPARE(page->pendingChip()->valueLabel()->text(), u"1"_qs);
        QCOMPARE(page->grantedChip()->valueLabel()->text(), u"1"_qs);
        QCOMPARE(page->tiles().size(), 2);
        QVERIFY(page->emptyLabel()->isHidden());
        // The expected text follows from each tile's own status, so the order of the tiles does
        // not matter.
        for (InvitedTile *tile : page->tiles()) {
            const bool granted = tile->user().rewardStatus == u"granted";
            QCOMPARE(tile->rewardLabel()->text(),
                     granted ? texts()->referralRewardDays(7) : texts()->referralRewardPending());
            QVERIFY(tile->rewardChip()->isVisible());
            QVERIFY(tile->subtitle()->isVisible());
        }
    }

    // Answers the simulator would not give: counters left out, odd entries.
    void statisticsOfAnOddAnswer()
    {
        BillingRig rig;
        rig.signIn();
        // The answer has no counters and four entries under "invited". The last one is a string
        // instead of an object and must be skipped, which leaves three tiles.
        rig.answer("GET", u"/v1/me/referrals"_qs, 200,
                   R"({"referral_code":"","invited":[
                       {"email":"","created_at":"2026-02-01T10:00:00Z","reward_status":"granted","reward_amount":7},
                       {"email":"eve@invite.test","reward_status":"clawed_back"},
                       {"email":"fay@invite.test","created_at":"garbage","reward_status":""},
                       "not an object"]})");
        auto *page = rig.push(new ReferralStatsScreen(rig.scope()));
        QVERIFY(settled(page));
        // Unlike the invitation page, an empty code still shows the statistics.
        QCOMPARE(page->phase(), ReferralStatsScreen::Phase::shown);
        // The chips show the server's counters and not the length of the list: with the counters
        // left out they read 0 although three tiles are listed.
        for (StatChip *chip : {page->invitedChip(), page->pendingChip(), page->grantedChip()})
            QCOMPARE(chip->valueLabel()->text(), u"0"_qs);
        QCOMPARE(page->tiles().size(), 3);
        // Tiles keep the order of the answer, so the first is the entry with the empty address,
        // which gets the anonymous title.
        const InvitedTile *anon = page->tiles()[0];
        QCOMPARE(anon->title()->text(), texts()->referralAnon());
        QCOMPARE(anon->subtitle()->text(), u"Feb 1, 2026"_qs);
        QCOMPARE(anon->rewardLabel()->text(), u"+7 days"_qs);
        // The second entry has an unknown status and no date, the third an empty status and a date
        // that cannot be parsed. Either way the reward chip and the date line are hidden, but the
        // tile stays.
        for (const InvitedTile *odd : {page->tiles()[1], page->tiles()[2]}) {
            QVERIFY(odd->rewardChip()->isHidden());
            QVERIFY(odd->subtitle()->isHidden());
        }
    }

    void statisticsEmptyAndFailed()
    {
        BillingRig rig;
        rig.signIn();
        // One request fails, so the same page can be seen first as failed and then, after Retry,
        // as empty.
        rig.answer("GET", u"/v1/me/referrals"_qs, 503, "{}", 1);
        auto *page = rig.push(new ReferralStatsScreen(rig.scope()));
        QVERIFY(settled(page));
        QCOMPARE(page->phase(), ReferralStatsScreen::Phase::failed);
        QTest::mouseClick(page->loadError()->retryButton(), Qt::LeftButton);
        QVERIFY(settled(page));
        QCOMPARE(page->phase(), ReferralStatsScreen::Phase::shown);
        // An account without invitees is still in the shown phase; the empty label is part of the
        // page and not a failure.
        QVERIFY(page->tiles().isEmpty());
        QVERIFY(page->emptyLabel()->isVisible());
        QCOMPARE(page->emptyLabel()->text(), texts()->referralEmpty());
    }
};

// Supplies the main function that runs the slots above. The .moc file is included after it because
// a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestReferralScreens)
#include "tst_referral_screens.moc"
