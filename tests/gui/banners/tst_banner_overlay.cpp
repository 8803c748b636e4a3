/*
 * Checks the layout that floats banners over a page and the cross that dismisses each one. The
 * layout tests show a real 400 by 700 overlay, wait until it is exposed and then read geometry,
 * while the position, size and colour tests call the code without showing a window. Dismissal
 * state lives in a BannerDismissals that the test owns and passes to the banner, so a click can be
 * followed from the button through that holder to the column's height. Results that need the event
 * loop are polled.
 */
#include "appearance/banner_dismissals.h"
#include "banners/banner_overlay.h"
#include "banners/banner_shadow.h"
#include "banners/banner_surface.h"
#include "banners/banner_with_close.h"
#include "banners/close_button.h"
#include "banners/dismissible_banner.h"
#include "banners/render_banner_with_close.h"
#include "l10n/app_localizations.h"
#include "theme/tavrin_theme.h"

#include "support/fake_app_lifecycle.h"
#include "support/screenshot.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

namespace {
// A banner that has something to show (60 px high) or nothing (hidden, no space).
QLabel *fakeBanner(const QString &text, bool shows = true)
{
    auto *label = new QLabel(text);
    label->setFixedHeight(60);
    // An explicit hide sticks: showing the parent later does not bring the label up, so it stands
    // for a banner with nothing to show, not one that is merely not shown yet.
    label->setVisible(shows);
    return label;
}
} // namespace

class TestBannerOverlay final : public QObject
{
    Q_OBJECT

private slots:
    void bannersFloatOverTheTopOfTheBody()
    {
        auto *body = new QLabel(QStringLiteral("body"));
        BannerOverlay overlay(
            body, {fakeBanner(u"one"_qs), fakeBanner(u"none"_qs, false), fakeBanner(u"two"_qs)});
        overlay.resize(400, 700);
        overlay.show();
        QVERIFY(QTest::qWaitForWindowExposed(&overlay));
        QCOMPARE(body->geometry(), overlay.rect()); // not pushed down
        // The hidden banner sits between the two shown ones, so any space kept for it would add to
        // the height: 60 + 0 + 60 = 120.
        QCOMPARE(overlay.bannerColumn()->geometry(), QRect(0, 0, 400, 120));
    }

    void closingHidesTheBannerAndItsSpace()
    {
        // Declared before the overlay, so it is destroyed after the banner that was given its
        // address.
        BannerDismissals dismissals;
        auto *update = new DismissibleBanner(u"update"_qs, fakeBanner(u"update"_qs), &dismissals);
        BannerOverlay overlay(new QLabel, {update});
        overlay.resize(400, 700);
        overlay.show();
        QVERIFY(QTest::qWaitForWindowExposed(&overlay));
        auto *close = update->findChild<CloseButton *>(u"banner_close_update"_qs);
        QVERIFY(close && close->isVisible());
        // Counted from the banner's right edge: 22 px of inset, then the button's own width, and 6
        // px down from the top.
        QCOMPARE(close->geometry().topLeft(), QPoint(400 - 22 - CloseButton::side, 6));
        QSignalSpy changed(&dismissals, &BannerDismissals::changed);
        QTest::mouseClick(close, Qt::LeftButton);
        QCOMPARE(changed.count(), 1);
        QVERIFY(dismissals.isHidden(u"update"_qs));
        // The signal and the stored state are there as soon as the click returns, but the column
        // shrinks only when the layout has run, so its height is polled.
        QTRY_COMPARE(overlay.bannerColumn()->height(), 0);
        QVERIFY(!update->content()->isVisible());
        // Back after a spell in the background.
        FakeAppLifecycle host;
        connect(&host, &AppLifecycle::stateChanged, &dismissals,
                &BannerDismissals::didChangeAppLifecycleState);
        // The dismissal lasts until the app has been away: after paused and then resumed the same
        // banner object takes up its 60 px again.
        host.report(AppLifecycleState::paused);
        host.report(AppLifecycleState::resumed);
        QTRY_COMPARE(overlay.bannerColumn()->height(), 60);
        QVERIFY(update->content()->isVisible());
    }

    // A screen reader and the tooltip name the cross in the interface language, and a live
    // language change renames the same button.
    void theCloseButtonFollowsTheLanguage()
    {
        ScreenshotVariant{}.apply();
        CloseButton close;
        close.show();
        QCOMPARE(close.accessibleName(), AppLocalizations::current()->close());
        QCOMPARE(close.toolTip(), close.accessibleName());
        const QString english = close.accessibleName();
        ScreenshotVariant persian;
        persian.language = QStringLiteral("fa");
        persian.apply();
        QTRY_COMPARE(close.accessibleName(), AppLocalizations::current()->close());
        // The comparison above would also hold if both sides had stayed English, so the name kept
        // from before the change proves that it moved.
        QVERIFY(close.accessibleName() != english);
        QCOMPARE(close.toolTip(), close.accessibleName());
        // The language is application-wide, so the default is put back for the tests that follow.
        ScreenshotVariant{}.apply();
    }

    void aBannerWithNothingToShowHasNoCloseButton()
    {
        BannerDismissals dismissals;
        QLabel *banner = fakeBanner(u"trial"_qs, false);
        auto *trial = new DismissibleBanner(u"trial"_qs, banner, &dismissals);
        BannerOverlay overlay(new QLabel, {trial});
        overlay.resize(400, 700);
        overlay.show();
        QVERIFY(QTest::qWaitForWindowExposed(&overlay));
        QCOMPARE(overlay.bannerColumn()->height(), 0);
        QVERIFY(!trial->content()->closeShown());
        QWidget *close = trial->content()->closeButton();
        QVERIFY(!close->isVisible());
        QCOMPARE(close->size(), QSize(0, 0));
        // Once it has something to show, the close button comes with it.
        banner->show();
        // Nothing is called on the wrapper or the overlay; showing the inner widget alone must
        // bring up the cross and the space.
        QTRY_VERIFY(trial->content()->closeShown());
        QVERIFY(close->isVisible());
        QCOMPARE(overlay.bannerColumn()->height(), 60);
    }

    void withoutAHolderThereIsNoCloseButton()
    {
        DismissibleBanner banner(u"subscription"_qs, fakeBanner(u"sub"_qs), nullptr);
        QVERIFY(!banner.content()->closeButton());
        QVERIFY(!banner.findChild<CloseButton *>());
        QVERIFY(!banner.isDismissed());
    }

    void closePosition_data()
    {
        QTest::addColumn<QSize>("element");
        QTest::addColumn<QSize>("button");
        QTest::addColumn<QPoint>("expected");
        QTest::newRow("ordinary") << QSize(400, 80) << QSize(28, 28) << QPoint(350, 6);
        // 30 - 22 - 28 is -20, which is held at 0 so that the button does not start left of the
        // element.
        QTest::newRow("narrower than inset and button")
            << QSize(30, 80) << QSize(28, 28) << QPoint(0, 6);
        // The top inset of 6 is cut to the element's height of 4.
        QTest::newRow("lower than the top inset")
            << QSize(400, 4) << QSize(28, 4) << QPoint(350, 4);
    }
    void closePosition()
    {
        QFETCH(QSize, element);
        QFETCH(QSize, button);
        QTEST(RenderBannerWithClose::closePosition(element, button), "expected");
    }

    void sizesAreTheBannersAlone()
    {
        QLabel *banner = fakeBanner(u"x"_qs);
        BannerWithClose element(banner, new CloseButton);
        QCOMPARE(element.sizeHint(), banner->sizeHint());
        QCOMPARE(element.minimumSizeHint(), banner->minimumSizeHint());
    }

    void surfaceAndShadow()
    {
        const Theme light = tavrinLightTheme(Theme::defaultAccent());
        const Theme dark = tavrinDarkTheme(Theme::defaultAccent());
        // Amber at 12 % over white: 12 % amber, 88 % white, opaque.
        const QColor amber = withOpacity(argb(0xFFFFC107), 0.12);
        const QColor onLight = bannerSurface(light, amber);
        QCOMPARE(onLight.alpha(), 255);
        QCOMPARE(onLight.red(), 255);
        // 193 * 0.12 + 255 * 0.88 = 247.56, so green is 248; blue is 225.24, so 225.
        QCOMPARE(onLight.green(), qRound(0xC1 * 0.12 + 255 * 0.88));
        QCOMPARE(onLight.blue(), qRound(0x07 * 0.12 + 255 * 0.88));
        const QColor onDark = bannerSurface(dark, amber); // over 0xFF1A1A2E
        QCOMPARE(onDark.red(), qRound(0xFF * 0.12 + 0x1A * 0.88));
        // An opaque tint covers the theme's surface fully and comes back unchanged.
        QCOMPARE(bannerSurface(dark, argb(0xFF448AFF)), argb(0xFF448AFF));
        const QList<BoxShadow> shadows = bannerShadow();
        QCOMPARE(shadows.size(), 1);
        QCOMPARE(shadows[0].color, QColor::fromRgbF(0, 0, 0, 0.16f));
        QCOMPARE(shadows[0].offset, QPointF(0, 3));
        QCOMPARE(shadows[0].blurRadius, 10.0);
    }
};

QTEST_MAIN(TestBannerOverlay)
#include "tst_banner_overlay.moc"
