/*
 * Checks how language codes turn into flags, first as geometry and then as a widget. The shape
 * tests ask FlagPainter for its list of shapes in one fixed area and compare positions and
 * colours, with no window or pixels involved. Shapes are listed bottom to top, so a test can index
 * them by position, and it compares the count first because a failed comparison leaves the slot
 * before a bad index. The last three slots build LocaleFlag widgets and look at their pixels,
 * their paint events and a captured page.
 */
#include "widgets/flag_painter.h"
#include "widgets/locale_flag.h"

#include "support/screenshot.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QTest>

#include <cmath>
#include <numbers>

namespace {
// The height is 0.7 of the width, the same ratio sizeAndCorners expects of the widget (28 wide,
// 19.6 high).
constexpr QSizeF area(40, 28);

// Bounds of the path alone. A stroke's width would not count, so diagonals and rays are checked by
// their end points instead.
QRectF rectOf(const FlagShape &shape)
{
    return shape.path.boundingRect();
}

// The tolerance is absolute because many expected coordinates are 0, where a relative comparison
// such as qFuzzyCompare accepts almost nothing but an exact match.
bool near(QPointF a, QPointF b)
{
    return std::abs(a.x() - b.x()) < 1e-9 && std::abs(a.y() - b.y()) < 1e-9;
}

// Two opposite corners fix both the position and the size of an upright rectangle.
bool nearRect(const QRectF &a, const QRectF &b)
{
    return near(a.topLeft(), b.topLeft()) && near(a.bottomRight(), b.bottomRight());
}

// Counts the paint events a widget receives.
class PaintCounter final : public QObject
{
public:
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        // Returning false passes the event on, so the watched widget still paints.
        return false;
    }
};
} // namespace

class TestLocaleFlag final : public QObject
{
    Q_OBJECT

private slots:
    // The colours of each row are listed from the top band to the bottom one.
    void tricolours_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QList<QColor>>("bands");
        QTest::newRow("ru") << "ru"
                            << QList<QColor>{QColor(0xFFFFFF), QColor(0x0039A6), QColor(0xD52B1E)};
        QTest::newRow("fa") << "fa"
                            << QList<QColor>{QColor(0x239F40), QColor(0xFFFFFF), QColor(0xDA0000)};
    }
    void tricolours()
    {
        QFETCH(QString, code);
        QFETCH(QList<QColor>, bands);
        const QList<FlagShape> shapes = FlagPainter(code).shapes(area);
        QCOMPARE(shapes.size(), 3); // no emblem
        // A third of 28 is about 9.33, so the bands meet at fractional heights: the middle one
        // runs from 9.33 to 18.67.
        const qreal band = area.height() / 3.0;
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(shapes[i].kind, FlagShape::Kind::fill);
            QCOMPARE(shapes[i].colour, bands[i]);
            QVERIFY(nearRect(rectOf(shapes[i]), QRectF(0, i * band, area.width(), band)));
        }
    }

    void unionFlag()
    {
        const qreal w = area.width(), h = area.height();
        const QList<FlagShape> s = FlagPainter(QStringLiteral("en")).shapes(area);
        QCOMPARE(s.size(), 9);
        QCOMPARE(s[0].colour, QColor(0x012169));
        QVERIFY(nearRect(rectOf(s[0]), QRectF(0, 0, w, h)));
        // White diagonals under the red ones, both corner to corner.
        for (int i = 1; i <= 4; ++i) {
            QCOMPARE(s[i].kind, FlagShape::Kind::stroke);
            // Shapes 1 and 2 are the white pair, 5.6 wide at this height; 3 and 4 are the red
            // pair, 2.8 wide, which leaves a white edge on both sides.
            const bool white = i <= 2;
            QCOMPARE(s[i].colour, white ? QColor(0xFFFFFF) : QColor(0xC8102E));
            QCOMPARE(s[i].strokeWidth, (white ? 0.2 : 0.1) * h);
            // Odd shapes fall from the top left to the bottom right, even ones run from the top
            // right to the bottom left.
            const bool falling = i % 2 == 1;
            QVERIFY(near(s[i].path.elementAt(0), falling ? QPointF(0, 0) : QPointF(w, 0)));
            QVERIFY(near(s[i].path.elementAt(1), falling ? QPointF(w, h) : QPointF(0, h)));
        }
        // Each bar is centred: 0.42 + 0.16 / 2 and 0.37 + 0.26 / 2 are both 0.5. The two white
        // bars come before the two red ones, so white never covers red where the bars cross.
        QVERIFY(nearRect(rectOf(s[5]), QRectF(0.42 * w, 0, 0.16 * w, h)));
        QVERIFY(nearRect(rectOf(s[6]), QRectF(0, 0.37 * h, w, 0.26 * h)));
        QVERIFY(nearRect(rectOf(s[7]), QRectF(0.45 * w, 0, 0.10 * w, h)));
        QVERIFY(nearRect(rectOf(s[8]), QRectF(0, 0.42 * h, w, 0.16 * h)));
        QCOMPARE(s[5].colour, QColor(0xFFFFFF));
        QCOMPARE(s[8].colour, QColor(0xC8102E));
    }

    void chinaStars()
    {
        const qreal w = area.width(), h = area.height();
        const QList<FlagShape> s = FlagPainter(QStringLiteral("zh")).shapes(area);
        QCOMPARE(s.size(), 6);
        QCOMPARE(s[0].colour, QColor(0xDE2910));
        // Centre and outer radius of each star: the large one sits at (6.8, 7) with radius 5.04,
        // the four small ones have radius 1.68.
        const QList<std::pair<QPointF, qreal>> stars{{{0.17 * w, 0.25 * h}, 0.18 * h},
                                                     {{0.35 * w, 0.10 * h}, 0.06 * h},
                                                     {{0.42 * w, 0.22 * h}, 0.06 * h},
                                                     {{0.42 * w, 0.40 * h}, 0.06 * h},
                                                     {{0.35 * w, 0.52 * h}, 0.06 * h}};
        for (int k = 0; k < 5; ++k) {
            const auto &[c, r] = stars[k];
            const QPainterPath &p = s[k + 1].path;
            QCOMPARE(s[k + 1].colour, QColor(0xFFDE00));
            // Closing a QPainterPath can add a line back to the start, so more than ten elements
            // are accepted.
            QVERIFY(p.elementCount() >= 10);
            // Ten points alternating between R and 0.382 R, the first straight up.
            QVERIFY(near(p.elementAt(0), QPointF(c.x(), c.y() - r)));
            for (int i = 0; i < 10; ++i) {
                const QPointF pt = p.elementAt(i);
                const double d = std::hypot(pt.x() - c.x(), pt.y() - c.y());
                QVERIFY(std::abs(d - (i % 2 == 0 ? r : 0.382 * r)) < 1e-9);
                const double angle = std::atan2(pt.y() - c.y(), pt.x() - c.x());
                const double expected = i * std::numbers::pi / 5.0 - std::numbers::pi / 2.0;
                // atan2 stays within half a turn of zero while the expected angle climbs to 234°.
                // For i = 8 they are -162° and 198°, and remainder() takes out the whole turn
                // between them.
                QVERIFY(std::abs(std::remainder(angle - expected, 2 * std::numbers::pi)) < 1e-9);
            }
        }
    }

    void kazakhSun()
    {
        const qreal w = area.width(), h = area.height();
        const QList<FlagShape> s = FlagPainter(QStringLiteral("kk")).shapes(area);
        QCOMPARE(s.size(), 18); // field, 16 rays, the disc over their inner ends
        QCOMPARE(s[0].colour, QColor(0x00AFCA));
        const QPointF c(0.5 * w, 0.45 * h);
        const qreal r = 0.16 * h;
        // The rays stand 22.5° apart, starting on the positive x axis. With r = 4.48, each one
        // runs from 5.376 to 7.616 away from the centre.
        for (int i = 0; i < 16; ++i) {
            const FlagShape &ray = s[1 + i];
            QCOMPARE(ray.kind, FlagShape::Kind::stroke);
            QCOMPARE(ray.strokeWidth, 0.03 * h);
            QCOMPARE(ray.colour, QColor(0xFEC50C));
            const double a = i * std::numbers::pi / 8.0;
            QVERIFY(near(ray.path.elementAt(0), c + QPointF(std::cos(a), std::sin(a)) * 1.2 * r));
            QVERIFY(near(ray.path.elementAt(1), c + QPointF(std::cos(a), std::sin(a)) * 1.7 * r));
        }
        QCOMPARE(s[17].kind, FlagShape::Kind::fill);
        QVERIFY(nearRect(rectOf(s[17]), QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r)));
    }

    // Codes are matched by exact case, and a code without a flag gets its first two characters in
    // upper case as a label. An empty code has no characters to show and gets a question mark.
    void fallback_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("label");
        QTest::newRow("upper-case EN is not the union flag") << "EN"
                                                             << "EN";
        QTest::newRow("German") << "de"
                                << "DE";
        QTest::newRow("three letters") << "deu"
                                       << "DE";
        QTest::newRow("one letter") << "x"
                                    << "X";
        QTest::newRow("empty") << ""
                               << "?";
    }
    void fallback()
    {
        QFETCH(QString, code);
        QFETCH(QString, label);
        const QList<FlagShape> s = FlagPainter(code).shapes(area);
        QCOMPARE(s.size(), 2);
        QCOMPARE(s[0].colour, QColor(0x64748B));
        QVERIFY(nearRect(rectOf(s[0]), QRectF(QPointF(0, 0), area)));
        const FlagShape &text = s[1];
        QCOMPARE(text.kind, FlagShape::Kind::label);
        QCOMPARE(text.text, label);
        QCOMPARE(text.colour, QColor(0xFFFFFF));
        QCOMPARE(text.pixelSize, 0.5 * area.height());
        QCOMPARE(text.weight, 600);
        // The width depends on the font in use, so no exact value is expected; the centring check
        // below works from whatever was measured.
        QVERIFY(text.textSize.width() > 0);
        // The origin is the top left of the text box, so half the box is added to reach its
        // centre.
        const QPointF centre =
            text.textOrigin + QPointF(text.textSize.width() / 2.0, text.textSize.height() / 2.0);
        QVERIFY(near(centre, QPointF(area.width() / 2.0, area.height() / 2.0)));
    }

    void sizeAndCorners()
    {
        LocaleFlag flag(QStringLiteral("fa"), 28);
        // The flag keeps its fractional height of 19.6, while the widget is rounded up to 20 whole
        // pixels so that the flag fits inside.
        QCOMPARE(flag.flagRect().size(), QSizeF(28, 19.6));
        QCOMPARE(LocaleFlag::cornerRadius, 3.0);
        QCOMPARE(flag.size(), QSize(28, 20));
        QVERIFY(flag.rect().toRectF().contains(flag.flagRect()));
        // The corners are clipped: the corner pixel stays clear, the middle is painted.
        QImage image(flag.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // Without DrawWindowBackground the widget's background is not filled in, so pixels the
        // flag leaves alone keep the transparent fill.
        flag.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        QVERIFY(qAlpha(image.pixel(0, 0)) < 32);
        // The flag's middle band covers roughly rows 7 to 13, so this pixel is well inside the
        // white.
        QCOMPARE(image.pixelColor(14, 10), QColor(0xFFFFFF));
    }

    void repaintsOnlyWhenTheCodeChanges()
    {
        LocaleFlag flag(QStringLiteral("en"), 28);
        flag.show();
        QVERIFY(QTest::qWaitForWindowExposed(&flag));
        PaintCounter counter;
        // Installed only once the window is exposed, so that the paints of showing it are not
        // counted.
        flag.installEventFilter(&counter);
        flag.setCode(QStringLiteral("en"));
        // Paint requests can wait in the event loop. Running it for a while gives an unwanted
        // repaint the chance to be counted.
        QTest::qWait(20);
        QCOMPARE(counter.count, 0);
        flag.setCode(QStringLiteral("zh"));
        // The repaint may arrive later through the event loop, so the count is polled instead of
        // read once.
        QTRY_COMPARE(counter.count, 1);
        QCOMPARE(flag.code(), QStringLiteral("zh"));
        QVERIFY(FlagPainter(QStringLiteral("ru")).shouldRepaint(FlagPainter(QStringLiteral("fa"))));
        QVERIFY(
            !FlagPainter(QStringLiteral("ru")).shouldRepaint(FlagPainter(QStringLiteral("ru"))));
    }

    // The five flags and a fallback, at the settings screen's 28 and at twice that, to look at.
    void screenshot()
    {
        const ScreenshotVariant variant;
        variant.apply();
        QWidget page;
        auto *column = new QVBoxLayout(&page);
        for (const qreal size : {28.0, 56.0}) {
            auto *row = new QHBoxLayout;
            row->setSpacing(12);
            for (const char *code : {"en", "ru", "zh", "fa", "kk", "de"})
                row->addWidget(new LocaleFlag(QString::fromLatin1(code), size));
            row->addStretch(1);
            // The flags are created without a parent. Adding their row to the page's layout makes
            // them children of the page, which deletes them when it goes out of scope.
            column->addLayout(row);
        }
        QVERIFY(
            !Screenshots::capture(page, QStringLiteral("locale_flags"), variant, QSize(420, 120))
                 .isEmpty());
    }
};

// Creates the QApplication that widgets need. The .moc include below is required because the
// Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestLocaleFlag)
#include "tst_locale_flag.moc"
