/*
 * Checks the geometry and the painting behind the onboarding spotlight without building a widget.
 * Card widths and positions come from CardSlot and holes from SpotlightPainter::holeAround, driven
 * by tables of inputs and expected values. The last test paints into an image, reads single pixels
 * back and then checks which changes ask for a repaint. The tests share no state, so their order
 * does not matter.
 */
#include "screens/onboarding/card_slot.h"
#include "screens/onboarding/spotlight_painter.h"

#include <QImage>
#include <QPainter>
#include <QTest>

// Lets QTest carry an optional rectangle as a column, so that a row can say there is no hole or no
// target.
Q_DECLARE_METATYPE(std::optional<QRect>)

namespace {
// The rows below build on this height: 260 is (700 - 180) / 2, and the limit of 226 is the gap of
// 16, the card and 30 px left over. A new value moves those literals too.
constexpr int kCardHeight = 180;
} // namespace

class TestCardSlot final : public QObject
{
    Q_OBJECT

private slots:
    void cardWidth_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("width");
        // A margin of 16 on either side comes off first, 300 - 32 = 268; the cap of 380 applies
        // after that.
        QTest::newRow("300 wide") << 300 << 268;
        QTest::newRow("1200 wide") << 1200 << 380;
        QTest::newRow("412: exactly the limit") << 412 << 380;
        // 20 - 32 would be negative, so the width stops at zero.
        QTest::newRow("narrower than the margins") << 20 << 0;
    }

    void cardWidth()
    {
        QFETCH(int, window);
        QFETCH(int, width);
        QCOMPARE(CardSlot::cardWidth(window), width);
    }

    void placement_data()
    {
        QTest::addColumn<std::optional<QRect>>("hole");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QMargins>("insets");
        QTest::addColumn<QRect>("card");
        const QSize phone(400, 700);
        // Card 368 wide in a 400 px window.
        QTest::newRow("no hole: centred")
            << std::optional<QRect>() << phone << QMargins() << QRect(16, 260, 368, kCardHeight);
        // The hole ends at 150, so the card starts at 166; its centre 200 less half of 368 gives x
        // = 16.
        QTest::newRow("room below: 16 under the hole, centred on it")
            << std::optional(QRect(150, 100, 100, 50)) << phone << QMargins()
            << QRect(16, 166, 368, kCardHeight);
        QTest::newRow("bottom at 600, top at 540: above")
            << std::optional(QRect(150, 540, 100, 60)) << phone << QMargins()
            << QRect(16, 540 - 16 - kCardHeight, 368, kCardHeight);
        // 100 px are free below and 225 above, one short of the limit, so the card ignores the
        // hole and goes to the middle.
        QTest::newRow("bottom at 600, top at 225: neither, centred")
            << std::optional(QRect(150, 225, 100, 375)) << phone << QMargins()
            << QRect(16, 260, 368, kCardHeight);
        QTest::newRow("top exactly 226 from the top: above")
            << std::optional(QRect(150, 226, 100, 374)) << phone << QMargins()
            << QRect(16, 226 - 16 - kCardHeight, 368, kCardHeight);
        QTest::newRow("exactly 226 free below: below")
            << std::optional(QRect(150, 300, 100, 174)) << phone << QMargins()
            << QRect(16, 490, 368, kCardHeight);
        // The hole ends at 474 and leaves 226, but the inset takes one of them, so the card moves
        // above.
        QTest::newRow("below needs 226 free above the bottom inset")
            << std::optional(QRect(150, 300, 100, 174)) << phone << QMargins(0, 0, 0, 1)
            << QRect(16, 300 - 16 - kCardHeight, 368, kCardHeight);
        // 199 px are free below and 300 - 80 = 220 above. The fallback is still at 260: insets
        // limit the room but do not shift the centred card.
        QTest::newRow("above needs 226 under the top inset")
            << std::optional(QRect(150, 300, 100, 200)) << phone << QMargins(0, 80, 0, 1)
            << QRect(16, 260, 368, kCardHeight);
        const QSize wide(1200, 800);
        // Centring on the hole would give 20 - 190 = -170, so x is clamped to the margin.
        QTest::newRow("wide, target at the left edge: 16 from the left")
            << std::optional(QRect(0, 300, 40, 40)) << wide << QMargins()
            << QRect(16, 356, 380, kCardHeight);
        QTest::newRow("wide, target at the right edge: 16 from the right")
            << std::optional(QRect(1170, 300, 30, 40)) << wide << QMargins()
            << QRect(1200 - 380 - 16, 356, 380, kCardHeight);
        QTest::newRow("wide, target in the middle: centred on it")
            << std::optional(QRect(500, 100, 100, 40)) << wide << QMargins()
            << QRect(550 - 190, 156, 380, kCardHeight);
        // Both sides have room here, 460 px below and 300 above.
        QTest::newRow("below wins over above") << std::optional(QRect(500, 300, 100, 40)) << wide
                                               << QMargins() << QRect(360, 356, 380, kCardHeight);
    }

    void placement()
    {
        QFETCH(std::optional<QRect>, hole);
        QFETCH(QSize, window);
        QFETCH(QMargins, insets);
        QFETCH(QRect, card);
        QCOMPARE(CardSlot::place(hole, window, kCardHeight, insets), card);
    }

    void holeIsGrownAndClamped_data()
    {
        QTest::addColumn<std::optional<QRect>>("target");
        QTest::addColumn<std::optional<QRect>>("hole");
        const QSize area(400, 700);
        QTest::newRow("no target") << std::optional<QRect>() << std::optional<QRect>();
        QTest::newRow("inside: 10 on every side")
            << std::optional(QRect(100, 100, 50, 40)) << std::optional(QRect(90, 90, 70, 60));
        QTest::newRow("partly out at the top left")
            << std::optional(QRect(-20, -5, 60, 30)) << std::optional(QRect(0, 0, 50, 35));
        // Grown, the target spans 370 to 450 and 670 to 750; cutting at 400 and 700 leaves 30 by
        // 30.
        QTest::newRow("partly out at the bottom right")
            << std::optional(QRect(380, 680, 60, 60)) << std::optional(QRect(370, 670, 30, 30));
        // A target out of view still yields a hole, of height zero. An empty optional is kept for
        // a missing target.
        QTest::newRow("scrolled out below: a flat hole on the edge")
            << std::optional(QRect(100, 900, 50, 40)) << std::optional(QRect(90, 700, 70, 0));
    }

    void holeIsGrownAndClamped()
    {
        QFETCH(std::optional<QRect>, target);
        QFETCH(std::optional<QRect>, hole);
        QCOMPARE(SpotlightPainter::holeAround(target, QSize(400, 700)), hole);
    }

    void spotlightDimsAllButTheHole()
    {
        QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        const SpotlightPainter painter = SpotlightPainter::over(QRect(50, 50, 100, 100), Qt::green);
        {
            // The inner block ends the painter before the pixels are read.
            QPainter p(&image);
            painter.paint(p, image.size());
        }
        QCOMPARE(image.pixelColor(100, 100), QColor(Qt::white)); // inside the hole
        const QColor dimmed = image.pixelColor(10, 10);
        // 255 * 0.28 is about 71; the range leaves room for rounding.
        QVERIFY(dimmed.red() < 90 && dimmed.red() > 60); // 72 % black over white
        // This pixel lies on the top edge of the hole. White and dimmed grey have equal channels,
        // so more green than red can only come from the outline.
        QVERIFY(image.pixelColor(100, 50).green() > image.pixelColor(100, 50).red()); // outline

        SpotlightPainter same = painter;
        QVERIFY(!same.shouldRepaint(painter));
        same.hole = QRect(51, 50, 100, 100);
        QVERIFY(same.shouldRepaint(painter));
        // Made equal again first, so that the outline is the one difference.
        same = painter;
        same.outline = Qt::red;
        QVERIFY(same.shouldRepaint(painter));
    }
};

QTEST_MAIN(TestCardSlot)
#include "tst_card_slot.moc"
