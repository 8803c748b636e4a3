#include "widgets/page_fade.h"

#include "widgets/kept_picture.h"

#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

namespace {
// Paints itself in one colour, as the kit's widgets paint themselves (no background filled for
// it by the widget system).
class Swatch final : public QWidget
{
public:
    using QWidget::QWidget;
    QColor colour = Qt::red;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), colour); }
};

// A white window holding a page that is black, with a child that is red.
struct FadedPage
{
    FadedPage()
    {
        window.setAutoFillBackground(true);
        QPalette ground = window.palette();
        ground.setColor(QPalette::Window, Qt::white);
        window.setPalette(ground);
        window.resize(120, 80);
        page = new QWidget(&window);
        page->setGeometry(0, 0, 120, 80);
        page->setAutoFillBackground(true);
        QPalette black = page->palette();
        black.setColor(QPalette::Window, Qt::black);
        page->setPalette(black);
        child = new Swatch(page);
        child->setGeometry(60, 0, 60, 80);
        fade = new PageFade(page);
        page->setGraphicsEffect(fade);
        window.show();
    }
    QWidget window;
    QWidget *page = nullptr;
    Swatch *child = nullptr;
    PageFade *fade = nullptr;
};

// What the window shows: its backing store, as the screen has it.
QImage shown(QWidget &window)
{
    window.repaint();
    return window.screen()->grabWindow(window.winId()).toImage();
}

int channelDistance(QColor a, QColor b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                     std::abs(a.blue() - b.blue())});
}
} // namespace

class TstPageFade final : public QObject
{
    Q_OBJECT

private slots:
    void thePageAndItsChildrenBlendOverWhatIsBelow_data()
    {
        QTest::addColumn<qreal>("opacity");
        QTest::addColumn<QColor>("page");
        QTest::addColumn<QColor>("child");
        QTest::newRow("whole") << 1.0 << QColor(Qt::black) << QColor(Qt::red);
        QTest::newRow("half") << 0.5 << QColor(127, 127, 127) << QColor(255, 127, 127);
        QTest::newRow("gone") << 0.0 << QColor(Qt::white) << QColor(Qt::white);
    }

    void thePageAndItsChildrenBlendOverWhatIsBelow()
    {
        QFETCH(qreal, opacity);
        QFETCH(QColor, page);
        QFETCH(QColor, child);
        FadedPage rig;
        QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
        rig.fade->setOpacity(opacity);
        const QImage shot = shown(rig.window);
        QVERIFY(channelDistance(shot.pixelColor(20, 40), page) <= 2);
        QVERIFY(channelDistance(shot.pixelColor(90, 40), child) <= 2);
    }

    // The picture readied for a bigger stack, its memory not all written yet, still shows only
    // the page.
    void aPictureReadiedAheadBlendsTheSame()
    {
        QWidget stack;
        stack.resize(640, 480);
        KeptPicture::prepare(&stack);
        FadedPage rig;
        QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
        rig.fade->setOpacity(0.5);
        const QImage shot = shown(rig.window);
        QVERIFY(channelDistance(shot.pixelColor(20, 40), QColor(127, 127, 127)) <= 2);
        QVERIFY(channelDistance(shot.pixelColor(90, 40), QColor(255, 127, 127)) <= 2);
    }

    void aChangeInsideThePageShowsInTheNextFrame()
    {
        FadedPage rig;
        QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
        rig.fade->setOpacity(0.5);
        (void)shown(rig.window);
        rig.child->colour = Qt::green;
        rig.child->update();
        const QImage shot = shown(rig.window);
        QVERIFY(channelDistance(shot.pixelColor(90, 40), QColor(127, 255, 127)) <= 2);
    }

    // Fades draw into the window's kept picture when nothing holds it, and leave a held one be.
    void fadesShareTheWindowsPictureWithoutDrawingOverAHeldOne()
    {
        FadedPage rig;
        QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
        KeptPicture::prepare(&rig.window);
        QImage held = KeptPicture::take(&rig.window);
        const QImage before = held.copy();
        rig.fade->setOpacity(0.5);
        const QImage fading = shown(rig.window);
        QVERIFY(channelDistance(fading.pixelColor(20, 40), QColor(127, 127, 127)) <= 2);
        QCOMPARE(held, before);

        // Let go, the one picture serves the next frame and then a picture of the window, whole
        // and opaque although the fade left transparent pixels in it.
        const uchar *memory = held.constBits();
        held = QImage();
        rig.fade->setOpacity(0.25);
        (void)shown(rig.window);
        QCOMPARE(
            KeptPicture::borrow(QSize(10, 10), QImage::Format_ARGB32_Premultiplied).constBits(),
            memory);
        rig.fade->setOpacity(1.0);
        const QImage whole = KeptPicture::take(&rig.window);
        QCOMPARE(whole.constBits(), memory);
        QCOMPARE(whole.pixelColor(20, 40), QColor(Qt::black));
        QCOMPARE(whole.pixelColor(90, 40), QColor(Qt::red));
    }

    // A borrowed picture is drawn into where the kept one lives, not into a copy of it, and is
    // there for the next drawing once let go; while it is out, other drawings get memory of their
    // own, and a window resized meanwhile leaves it whole.
    void aBorrowedPictureIsDrawnIntoInPlaceUntilItIsLetGo()
    {
        constexpr auto format = QImage::Format_ARGB32_Premultiplied;
        QWidget window;
        window.resize(64, 48);
        KeptPicture::prepare(&window);
        const uchar *memory = KeptPicture::borrow(QSize(1, 1), format).constBits();
        {
            QImage borrowed = KeptPicture::borrow(QSize(32, 24), format);
            borrowed.setDevicePixelRatio(2.0);
            QPainter(&borrowed).fillRect(QRect(0, 0, 16, 12), Qt::green);
            QCOMPARE(borrowed.constBits(), memory);
        }
        QImage borrowed = KeptPicture::borrow(QSize(32, 24), format);
        QCOMPARE(borrowed.constBits(), memory);
        QCOMPARE(borrowed.pixelColor(31, 23), QColor(Qt::green));

        QImage other = KeptPicture::borrow(QSize(32, 24), format);
        QVERIFY(other.constBits() != memory);
        other.fill(Qt::red);
        const QImage taken = KeptPicture::take(&window);
        QVERIFY(taken.constBits() != memory);
        window.resize(80, 60);
        KeptPicture::prepare(&window);
        QCOMPARE(borrowed.pixelColor(31, 23), QColor(Qt::green));
        QCOMPARE(borrowed.constBits(), memory);
    }
};

QTEST_MAIN(TstPageFade)
#include "tst_page_fade.moc"
