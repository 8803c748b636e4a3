/*
 * Tests a setting title with a help button, and the bottom sheet that button opens. The first test
 * lays out a lone title in a narrow window and checks that it wraps and keeps its button inside.
 * The second runs once per screenshot variant: it applies the look, builds the sampler page, opens
 * the sheet through the button, waits until it is up, takes a picture, checks texts and positions,
 * and closes it. The look must be applied before the page is built and the expected texts are
 * fetched.
 */
#include "support/kit_sampler.h"
#include "support/screenshot.h"

#include "l10n/app_localizations.h"
#include "widgets/bottom_sheet.h"
#include "widgets/help_button.h"
#include "widgets/helpful_title.h"
#include "widgets/kit_timings.h"
#include "widgets/label.h"

#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace {
// Looks for the sheet right after the click, without running the event loop, so the click itself
// has to create it. Null means that the button or the sheet was not found.
BottomSheet *openSheet(QWidget &window)
{
    auto *button = window.findChild<HelpButton *>(QStringLiteral("help_button"));
    if (!button)
        return nullptr;
    button->click();
    return window.findChild<BottomSheet *>();
}
} // namespace

class TstHelpfulTitle final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { KitTimings::setCurrent(KitTimings().scaled(0.01)); }

    void longTitleWrapsBesideItsButton()
    {
        ScreenshotVariant{}.apply();
        QWidget window;
        auto *title = new HelpfulTitle(
            QStringLiteral("A rather long setting title that cannot fit on one line"),
            QStringLiteral("Body"), QStringLiteral("When"), &window);
        // The window has no layout, so the title is placed by hand. heightForWidth() gives -1 when
        // a widget has no such height, and 80 then stands in.
        title->setGeometry(0, 0, 180,
                           title->heightForWidth(180) > 0 ? title->heightForWidth(180) : 80);
        window.resize(180, 120);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        HelpButton *button = title->helpButton();
        QVERIFY(button->isVisible());
        QVERIFY(title->rect().contains(button->geometry()));
        // Proves at least two lines: with a line height of 17 the label must be taller than 32,
        // which one line does not reach.
        QVERIFY(title->titleLabel()->height() >
                2 * title->titleLabel()->fontMetrics().height() - 2);
        QCOMPARE(button->toolTip(), title->title());
        QCOMPARE(button->width(), 28);
        QCOMPARE(button->iconSize(), QSize(18, 18));
    }

    void sheetShowsTheExplanationAndCloses_data()
    {
        QTest::addColumn<ScreenshotVariant>("variant");
        for (const ScreenshotVariant &v : Screenshots::variants())
            QTest::newRow(qPrintable(v.suffix())) << v;
    }
    void sheetShowsTheExplanationAndCloses()
    {
        QFETCH(ScreenshotVariant, variant);
        variant.apply();
        const auto l10n = AppLocalizations::current();
        KitSampler window(variant.wide);
        window.resize(variant.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // QPointer turns null when the sheet is deleted, which is what the last check of this test
        // waits for.
        QPointer<BottomSheet> sheet = openSheet(window);
        QVERIFY(sheet);
        // Fully up before the picture and the geometry checks.
        QTRY_COMPARE(sheet->panel()->geometry().bottom(), window.height() - 1);
        Screenshots::settle(30);
        QVERIFY(!Screenshots::grab(window, QStringLiteral("help-sheet"), variant).isEmpty());

        auto label = [&](const char *name) {
            return sheet->findChild<Label *>(QString::fromLatin1(name));
        };
        QCOMPARE(label("help_title")->text(), l10n->killSwitch());
        QCOMPARE(label("help_body")->text(), l10n->helpKillSwitchBody());
        QCOMPARE(label("help_when_heading")->text(), l10n->helpWhenToEnable());
        QCOMPARE(label("help_when")->text(), l10n->helpKillSwitchWhen());
        const QStringList clipped = Screenshots::clippedTexts(sheet);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(u'\n')));

        // Texts start at the reading side; the close button keeps to the right edge.
        QWidget *content = sheet->findChild<QWidget *>(QStringLiteral("help_sheet"));
        auto *close = sheet->findChild<QPushButton *>(QStringLiteral("help_close"));
        QCOMPARE(close->text(), l10n->close());
        // The whole sheet fits in the window: nothing scrolls out of sight below the button.
        QVERIFY(close->mapTo(&window, close->rect().bottomLeft()).y() < window.height());
        // right() is the last column inside the button, hence the + 1 below. With a content width
        // of 400 and a right margin of 24 the edge is 376, and one pixel either way is accepted.
        const int contentRight = content->width() - content->layout()->contentsMargins().right();
        QVERIFY(qAbs(close->geometry().right() + 1 - contentRight) <= 1);
        Label *title = label("help_title");
        const bool rtl = variant.language == QLatin1String("fa");
        QCOMPARE(title->layoutDirection(), rtl ? Qt::RightToLeft : Qt::LeftToRight);
        // AlignLeading has the same value as AlignLeft and is mirrored by the layout direction, so
        // together with the check above it puts Persian titles on the right.
        QVERIFY(title->alignment() & Qt::AlignLeading);

        close->click();
        // Hiding the sheet would not be enough: the pointer is cleared only once the sheet is
        // destroyed, after its closing has run.
        QTRY_VERIFY(!sheet);
    }
};

QTEST_MAIN(TstHelpfulTitle)
#include "tst_helpful_title.moc"
