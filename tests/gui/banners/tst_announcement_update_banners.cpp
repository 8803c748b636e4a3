/*
 * Runs the announcement and update banners against the in-process simulator and checks what they
 * show, which addresses they open and which requests they cause. The simulator's answers are set
 * first, then a holder fetches them, and the banner reads from that holder. Opened links end in
 * the rig's recording opener, where the tests compare them. BannerRig::signIn() clears the request
 * journal, so request counts start after the sign-in.
 */
#include "app/apply_language.h"
#include "banners/announcement_banner.h"
#include "banners/update_banner.h"
#include "updates/update_provider.h"
#include "widgets/icon_button.h"
#include "widgets/label.h"

#include "banner_rig.h"
#include "support/screenshot.h"

#include <QApplication>
#include <QTest>

using namespace std::chrono_literals;

namespace {
// Body and link are derived from the arguments, so a test can foretell them: id "a1" with title
// "First" gives "Body of First" and a link ending in /a1. An empty title still leaves the body
// "Body of ", which is not blank.
SimAnnouncement announcement(const QString &id, const QString &title, bool dismissible = true)
{
    SimAnnouncement a;
    a.id = id;
    a.title = title;
    a.body = QStringLiteral("Body of ") + title;
    a.ctaUrl = QStringLiteral("https://news.tavrin.test/") + id;
    a.ctaLabel = QStringLiteral("Read more");
    a.dismissible = dismissible;
    return a;
}

// An update holder that has found 0.3.10 (this build being 0.3.0) at `url`.
std::unique_ptr<UpdateProvider> updateFound(BannerRig &r, AccountProvider &account,
                                            const QString &url)
{
    // Written before the holder exists, because the check that starts on attaching already reads
    // it. The key has to match the platform given in the seams below.
    r.rig.sim.state().updates()[u"linux"_qs]["url"] = url.toStdString();
    UpdateProviderSeams seams;
    // The holder gets a pointer to the rig's clock, so it must not outlive the rig.
    seams.clock = &r.rig.clock;
    seams.platform = u"linux"_qs;
    seams.version = u"0.3.0"_qs;
    // The preferences belong to the rig, not to the holder: a second call with the same rig sees
    // what the first holder stored, which is how a restart is played.
    auto updates = std::make_unique<UpdateProvider>(r.rig.prefs, seams);
    updates->attachAccount(account);
    // Attaching starts an automatic check; the one asked for here would be skipped beside it.
    if (!QTest::qWaitFor([&updates] { return !updates->checking(); }, 5000))
        qWarning("the automatic update check did not end");
    awaitTask(updates->checkNow());
    return updates;
}
} // namespace

class TestAnnouncementUpdateBanners final : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each data row, so every one starts from the
    // default variant; the English texts compared below rely on it.
    void init() { ScreenshotVariant{}.apply(); }

    void announcementShowsTheFirstAndIsDismissed()
    {
        BannerRig r;
        r.rig.sim.state().announcements() = {announcement(u"a1"_qs, u"First"_qs),
                                             announcement(u"a2"_qs, u"Second"_qs, false)};
        AccountProvider &account = r.signIn();
        Q_UNUSED(account);
        AnnouncementProvider &announcements = r.rig.scope().announcements();
        awaitTask(announcements.refresh());
        // show() puts the banner in the layout, which makes the rig's window its parent. Declared
        // after the rig, the banner is destroyed first and leaves the window before that deletes
        // its children.
        AnnouncementBanner banner(announcements, r.links);
        r.show(&banner);
        QVERIFY(banner.isVisible());
        QCOMPARE(banner.strip()->titleLabel()->text(), u"First"_qs);
        QCOMPARE(banner.strip()->bodyLabel()->text(), u"Body of First"_qs);
        QVERIFY(banner.ctaButton()->isVisible());
        QVERIFY(banner.closeButton()->isVisible());
        QVERIFY(!banner.closeButton()->accessibleName().isEmpty());

        QTest::mouseClick(banner.ctaButton(), Qt::LeftButton);
        QCOMPARE(r.links.opened, QList<QUrl>{QUrl(u"https://news.tavrin.test/a1"_qs)});

        QTest::mouseClick(banner.closeButton(), Qt::LeftButton);
        // At once the next one, which cannot be closed.
        QCOMPARE(banner.strip()->titleLabel()->text(), u"Second"_qs);
        QVERIFY(!banner.closeButton()->isVisible());
        // The banner moves on without waiting for the server, so the title above is compared at
        // once while the request is polled for.
        QTRY_COMPARE(r.count(u"POST"_qs, u"/v1/me/announcements/a1/dismiss"_qs), 1);
    }

    void announcementWithoutTextOrLinkLabel()
    {
        BannerRig r;
        // Title and body hold only spaces, which counts as no text. The good announcement behind
        // it shows that a blank first entry is not skipped in favour of the next.
        SimAnnouncement blank = announcement(u"b"_qs, u" "_qs);
        blank.body = u"  "_qs;
        r.rig.sim.state().announcements() = {blank, announcement(u"c"_qs, u"Hidden behind"_qs)};
        r.signIn();
        AnnouncementProvider &announcements = r.rig.scope().announcements();
        awaitTask(announcements.refresh());
        AnnouncementBanner banner(announcements, r.links);
        r.show(&banner);
        // Only the first is ever considered: nothing at all, no space.
        QVERIFY(!banner.isVisible());

        // The body alone is enough to show the strip. The link address is still set, so it is the
        // missing label that hides the button. The same banner, hidden until now, comes back on
        // the refresh.
        SimAnnouncement noLabel = announcement(u"d"_qs, QString());
        noLabel.ctaLabel.clear();
        r.rig.sim.state().announcements() = {noLabel};
        awaitTask(announcements.refresh());
        QVERIFY(banner.isVisible());
        QCOMPARE(banner.strip()->titleLabel()->text(), QString()); // an empty title line
        QVERIFY(!banner.ctaButton()->isVisible());
    }

    // Server-supplied addresses: only https leaves the client.
    void openedAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://news.tavrin.test/offer?x=1" << true;
        // Schemes are not case-sensitive, so capitals must not cause a refusal.
        QTest::newRow("https in capitals") << "HTTPS://news.tavrin.test/" << true;
        QTest::newRow("http") << "http://news.tavrin.test/" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("mailto") << "mailto:a@b.test" << false;
        QTest::newRow("tg") << "tg://resolve?domain=tavrin" << false;
        QTest::newRow("custom handler") << "ms-settings:network" << false;
        QTest::newRow("not an address") << "https://exa mple.test/%%" << false;
        // The escaped bytes are U+202E, the right-to-left override, which can make an address read
        // differently from what it is. An https scheme is therefore not enough to be opened.
        QTest::newRow("hidden direction mark") << "https://news.tavrin.test/%E2%80%AEexe" << false;
    }
    void openedAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, opened);
        BannerRig r;
        AccountProvider &account = r.signIn();
        AnnouncementBanner announcementBanner(r.rig.scope().announcements(), r.links);
        // Called directly, so the address is tested without an announcement or a visible button.
        announcementBanner._openCta(address);
        QCOMPARE(r.links.opened.size(), opened ? 1 : 0);
        const auto updates = updateFound(r, account, address);
        UpdateBanner updateBanner(*updates, account, r.links);
        updateBanner._open(address);
        // Both banners share one opener, so the count adds up: an accepted address gives 1 after
        // the first banner and 2 after the second, a refused one stays at 0.
        QCOMPARE(r.links.opened.size(), opened ? 2 : 0);
    }

    void languageChangeFetchesInTheNewLanguage()
    {
        BannerRig r;
        r.signIn();
        AnnouncementProvider &announcements = r.rig.scope().announcements();
        AnnouncementBanner banner(announcements, r.links);
        r.show(&banner);
        r.rig.drain();
        // Whatever was fetched for the old language has ended and is forgotten here, so the count
        // below holds only what the language change causes.
        r.rig.sim.clearJournal();
        // What the application frame does on a change of language.
        applyLanguage(u"fa"_qs);
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(qApp, &change);
        QTRY_COMPARE(r.count(u"GET"_qs, u"/v1/me/announcements"_qs), 1);
        QVERIFY(
            r.rig.sim.journalFor(u"/v1/me/announcements"_qs).at(0).query.contains(u"lang=fa"_qs));
        QCOMPARE(announcements.languageCode(), u"fa"_qs);
        r.rig.drain();
        // The polling above stops at the first request; only after draining would a second fetch
        // for the same change show up as 2.
        QCOMPARE(r.count(u"GET"_qs, u"/v1/me/announcements"_qs), 1);
        applyLanguage(u"en"_qs);
    }

    void updateOffersTheBuildAndIsSnoozed()
    {
        BannerRig r;
        AccountProvider &account = r.signIn();
        const auto updates = updateFound(r, account, u"https://dl.tavrin.test/0.3.10"_qs);
        UpdateBanner banner(*updates, account, r.links);
        r.show(&banner);
        QVERIFY(banner.isVisible());
        QCOMPARE(banner.strip()->titleLabel()->text(), u"Version v0.3.10 available"_qs);
        QCOMPARE(banner.strip()->bodyLabel()->text(), u"Tap to download the update"_qs);
        // The strip is the download button for the keyboard too.
        banner.strip()->setFocus();
        QVERIFY(banner.strip()->hasFocus());
        QTest::keyClick(banner.strip(), Qt::Key_Return);
        QCOMPARE(r.links.opened, QList<QUrl>{QUrl(u"https://dl.tavrin.test/0.3.10"_qs)});
        // The click lands on the label inside the strip and must still count as one on the strip.
        // With the key press before it, that makes 2 opened links.
        QTest::mouseClick(banner.strip()->titleLabel(), Qt::LeftButton);
        QCOMPARE(r.links.opened.size(), 2);

        QTest::mouseClick(banner.laterButton(), Qt::LeftButton);
        QVERIFY(!banner.isVisible());
        QCOMPARE(updates->snoozedVersion(), std::optional<QString>(u"0.3.10"_qs));
        // Gone for this version after a restart too.
        const auto again = updateFound(r, account, u"https://dl.tavrin.test/0.3.10"_qs);
        // The new holder has checked and been offered 0.3.10 again, yet the stored snooze for that
        // version leaves it nothing to show.
        QVERIFY(!again->bannerInfo());
        auto *later = new UpdateBanner(*again, account, r.links);
        r.show(later);
        QVERIFY(!later->isVisible());
    }
};

QTEST_MAIN(TestAnnouncementUpdateBanners)
#include "tst_announcement_update_banners.moc"
