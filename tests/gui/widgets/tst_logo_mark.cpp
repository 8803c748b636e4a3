/*
 * Checks the ring logo from its numbers up to the live widget. The arcs are tested as plain values
 * and as paths, then a tile is rendered and sampled at a few pixels, and finally LogoMark is
 * tested for reusing its rendering and for taking its colour from the theme. The theme is set
 * through a static call and is not put back, which no later slot depends on because that test runs
 * last.
 */
#include "theme/tavrin_theme.h"
#include "theme/theme.h"
#include "widgets/labyrinth_painter.h"
#include "widgets/logo_mark.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <cmath>

namespace {
bool near(qreal a, qreal b, qreal within = 1e-6)
{
    return std::abs(a - b) < within;
}
} // namespace

class TestLogoMark final : public QObject
{
    Q_OBJECT

private slots:
    void threeOpenRingsInTheDesignSpace()
    {
        const QList<LabyrinthArc> arcs = LabyrinthPainter::arcs();
        QCOMPARE(arcs.size(), 3);
        const qreal radii[] = {372, 252, 132};
        const qreal starts[] = {-50.02, 39.99, 130.0}; // −0.873, 0.698, 2.269 rad
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(arcs[i].radius, radii[i]);
            // The starts are rounded from radians, hence the loose tolerance: 0.698 rad is
            // 39.992°. Each ring starts a quarter turn after the one outside it.
            QVERIFY2(near(arcs[i].startDeg, starts[i], 0.05), qPrintable(QString::number(i)));
            // A sweep of 279° leaves each ring open by 81°.
            QCOMPARE(arcs[i].sweepDeg, 279.0);
        }
    }

    void arcsRunClockwiseFromTheirStart()
    {
        // In a 1024 box the design space is the pixel space: the outer ring starts at −50°,
        // above the x axis on screen (y grows downwards), and after a quarter of its sweep it is
        // below the axis, which is clockwise on screen.
        const QRectF box(0, 0, 1024, 1024);
        const LabyrinthArc outer = LabyrinthPainter::arcs().constFirst();
        const QPainterPath path = LabyrinthPainter::arcPath(outer, box);
        const qreal a = qDegreesToRadians(outer.startDeg);
        // About (751, 227). A quarter of the sweep adds 69.75°, which brings the angle to about
        // 19.7° and y to about 638.
        const QPointF start(512 + 372 * std::cos(a), 512 + 372 * std::sin(a));
        QVERIFY(near(path.pointAtPercent(0).x(), start.x(), 0.5));
        QVERIFY(near(path.pointAtPercent(0).y(), start.y(), 0.5));
        QVERIFY(path.pointAtPercent(0).y() < 512);
        QVERIFY(path.pointAtPercent(0.25).y() > 512);
        // Scaled with the tile: half the box, half the radius.
        const QPainterPath half = LabyrinthPainter::arcPath(outer, QRectF(0, 0, 512, 512));
        QVERIFY(near(QLineF(QPointF(256, 256), half.pointAtPercent(0.5)).length(), 186, 0.5));
    }

    void tileIsRoundedDarkWithTheMarkInTheColour()
    {
        const QColor colour(0xFF, 0x40, 0x80);
        const QImage tile = LogoMark::render(LabyrinthPainter(colour), 100, 1).toImage();
        QCOMPARE(tile.size(), QSize(100, 100));
        QCOMPARE(qAlpha(tile.pixel(0, 0)), 0);                           // rounded corner
        QCOMPARE(tile.pixelColor(50, 50), colour);                       // the centre dot
        // Straight up from the centre is 270°, inside the outer ring's opening from about 229° to
        // 310°, so the tile's own colour shows here.
        QCOMPARE(tile.pixelColor(50, 12).rgb(), QColor(0x1A1A2E).rgb()); // between rings
    }

    void repaintsOnlyWhenItsColourChanges()
    {
        LogoMark mark(40);
        mark.show();
        QVERIFY(QTest::qWaitForWindowExposed(&mark));
        // repaint() paints before it returns, so the counter can be read on the next line. The
        // count stays at one although showing the mark has already painted it, which means the
        // rendering is reused.
        mark.repaint();
        const int first = mark.renderCount();
        QCOMPARE(first, 1);
        mark.setColour(mark.painter().colour());
        mark.repaint();
        QCOMPARE(mark.renderCount(), first);
        mark.setColour(Qt::red);
        mark.repaint();
        QCOMPARE(mark.renderCount(), first + 1);
        QVERIFY(LabyrinthPainter(Qt::red).shouldRepaint(LabyrinthPainter(Qt::blue)));
        QVERIFY(!LabyrinthPainter(Qt::red).shouldRepaint(LabyrinthPainter(Qt::red)));
    }

    void followsTheThemesPrimary()
    {
        // Set before the mark is built, so the first comparison covers the colour picked up at
        // construction.
        Theme::setCurrent(tavrinDarkTheme(QColor(0xFF2196F3)));
        LogoMark mark(40);
        QCOMPARE(mark.painter().colour(), Theme::current().colors.primary);
        Theme::setCurrent(tavrinLightTheme(Theme::defaultAccent()));
        QEvent change(QEvent::StyleChange);
        // sendEvent handles the event before returning, so the new colour can be compared at once.
        QApplication::sendEvent(&mark, &change);
        QCOMPARE(mark.painter().colour(), Theme::current().colors.primary);
    }
};

QTEST_MAIN(TestLogoMark)
#include "tst_logo_mark.moc"
