#include "widgets/blur_cache.h"
#include "widgets/logo_power_button.h"

#include "support/manual_monotonic_clock.h"

#include <QPainter>
#include <QSignalSpy>
#include <QTest>

// The widget's wiring: ticking only while the mark moves, painting only changed frames, taps.
class TestLogoPowerButton final : public QObject
{
    Q_OBJECT

    ManualMonotonicClock clock;
    BlurCache cache;

private slots:
    void ticksOnlyWhileTheMarkMoves()
    {
        LogoPowerButton button(TunnelState::disconnected, 180, QStringLiteral("Power"), nullptr,
                               clock, &cache);
        QVERIFY(!button.isTicking());
        button.setState(TunnelState::connecting);
        QVERIFY(button.isTicking());
        clock.advanceMs(8400 + 28000);
        button.advanceFrame();
        QCOMPARE(button.drive().progress(), 0.95);
        QVERIFY(!button.isTicking()); // resting in the creep's end
        button.setState(TunnelState::connected);
        QVERIFY(button.isTicking());
        clock.advanceMs(1400);
        button.advanceFrame();
        QVERIFY(button.isTicking()); // the bloom runs
        clock.advanceMs(2960);
        button.advanceFrame();
        QVERIFY(!button.isTicking());
        QCOMPARE(button.currentFrame().bloomClockMs, 2960.0);
    }

    // The frames of an animation are let go once it rests, and also when the button goes in the
    // middle of one; a resting button leaves the cache as it is.
    void animationFramesGoWithTheButton()
    {
        BlurCache own;
        const auto fill = [&own] {
            for (int r = 40; r < 120; ++r)
                own.disc(QPointF(0, 0), r, 2, QColor(Qt::green), 1.0);
        };
        fill();
        const qsizetype full = own.kilobytes();
        QVERIFY(full > BlurCache::restingKilobytes);
        {
            LogoPowerButton resting(TunnelState::connected, 180, QStringLiteral("Power"), nullptr,
                                    clock, &own);
        }
        QCOMPARE(own.kilobytes(), full);
        {
            LogoPowerButton moving(TunnelState::disconnected, 180, QStringLiteral("Power"), nullptr,
                                   clock, &own);
            moving.setState(TunnelState::connecting);
            QVERIFY(moving.isTicking());
        }
        QVERIFY(own.kilobytes() <= BlurCache::restingKilobytes);
    }

    void createdConnectedOrDisconnectedRests()
    {
        for (TunnelState s : {TunnelState::connected, TunnelState::disconnected}) {
            LogoPowerButton button(s, 180, QStringLiteral("Power"), nullptr, clock, &cache);
            QVERIFY(!button.isTicking());
        }
    }

    void theRealFrameTimerStopsByItself()
    {
        // On the steady clock and Qt's own frame timer: a short error drain ends and stops.
        LogoPowerButton button(TunnelState::connected, 180, QStringLiteral("Power"), nullptr,
                               MonotonicClock::steady(), &cache);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        button.setState(TunnelState::error); // 1400 ms drain of a full mark
        QVERIFY(button.isTicking());
        QTRY_VERIFY_WITH_TIMEOUT(!button.isTicking(), 5000);
        QCOMPARE(button.drive().progress(), 0.0);
    }

    void repaintsOnlyAChangedFrame()
    {
        LogoPowerButton button(TunnelState::connected, 180, QStringLiteral("Power"), nullptr, clock,
                               &cache);
        const MarkPainter frame = button.currentFrame();
        MarkPainter same = frame;
        QVERIFY(!same.shouldRepaint(frame));
        same.bloomClockMs = 1;
        QVERIFY(same.shouldRepaint(frame));
        MarkPainter dark = frame;
        dark.track = MarkPainter::trackColour(true);
        QCOMPARE(dark.track, QColor::fromRgba(0xFF2C2C42));
        QCOMPARE(MarkPainter::trackColour(false), QColor::fromRgba(0xFFD9D9E2));
        button.setColours(QColor(Qt::blue), QColor(Qt::red), true);
        QCOMPARE(button.currentFrame().track, QColor::fromRgba(0xFF2C2C42));
        QCOMPARE(button.currentFrame().primary, QColor(Qt::blue));
    }

    void tapsOnTheMarkOnly()
    {
        LogoPowerButton button(TunnelState::disconnected, 180, QStringLiteral("Power"), nullptr,
                               clock, &cache);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QCOMPARE(button.markRect().size(), QSizeF(180, 180));
        QCOMPARE(button.accessibleName(), QStringLiteral("Power"));
        QSignalSpy clicked(&button, &QAbstractButton::clicked);
        QTest::mouseClick(&button, Qt::LeftButton, {}, button.rect().center());
        QCOMPARE(clicked.count(), 1);
        QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(2, 2)); // in the glow's margin
        QCOMPARE(clicked.count(), 1);
        // Tapping shows nothing by itself: the state comes from outside.
        QCOMPARE(button.state(), TunnelState::disconnected);
    }

    void pulseAndBlend()
    {
        QCOMPARE(MarkPainter::pulse(0, 0), 0.0);
        QCOMPARE(MarkPainter::pulse(100, 120), 0.0);
        QCOMPARE(MarkPainter::pulse(290, 120), 0.5);
        QCOMPARE(MarkPainter::pulse(460, 120), 1.0);
        QVERIFY(qAbs(MarkPainter::pulse(460 + 900, 120) - std::pow(0.5, 1.7)) < 1e-12);
        // The outer ring's flash ends exactly with the bloom.
        QCOMPARE(MarkPainter::pulse(2960, 820), 0.0);
        QVERIFY(MarkPainter::pulse(2959, 820) > 0.0);
        QCOMPARE(MarkPainter::towardsBloomWhite(QColor(0, 0, 0), 1.0),
                 QColor::fromRgba(MarkPainter::bloomWhite));
        QCOMPARE(MarkPainter::towardsBloomWhite(QColor(10, 20, 30), 0.0), QColor(10, 20, 30));
        // Whole turns at a full mark: the rings rest in their logo orientation.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(std::fmod(MarkPainter::ringRotationDeg(i, 1.0), 360.0), 0.0);
    }

    void blurCacheKeepsASpritePerSizeRatioAndColour()
    {
        BlurCache c;
        c.disc(QPointF(0, 0), 60, 8, QColor(Qt::green), 1.0);
        c.disc(QPointF(50, 50), 60, 8, QColor(Qt::green), 1.0); // elsewhere: the same sprite
        QCOMPARE(c.misses(), 1);
        c.disc(QPointF(0, 0), 60, 8, QColor(Qt::green), 2.0);
        c.disc(QPointF(0, 0), 60, 8, QColor(Qt::red), 1.0);
        c.disc(QPointF(0, 0), 61, 8, QColor(Qt::green), 1.0);
        QCOMPARE(c.misses(), 4);
        const auto sprite = c.disc(QPointF(0, 0), 60, 8, QColor(Qt::green), 2.0);
        QCOMPARE(c.misses(), 4);
        // A wide blur is kept at about three pixels per sigma (a sigma of 16 device pixels at a
        // ratio of 2); its logical size is still the disc and its blur.
        const QImage &img = sprite.image;
        const qreal ratio = img.devicePixelRatio();
        QVERIFY2(qAbs(ratio - 2.0 * 3.0 / 16.0) < 0.01, qPrintable(QString::number(ratio)));
        QVERIFY(img.sizeInBytes() < 340 * 340 * 4 / 16); // a sixteenth of the full-size sprite
        QVERIFY(qAbs(img.deviceIndependentSize().width() - 2 * (60 + 3 * 8 + 1)) < 1.0);
        QCOMPARE(sprite.topLeft, QPointF(-85, -85));
        // Blurred: the centre is solid, the rim half way, and the glow reaches beyond it.
        auto alphaAt = [&](qreal logicalX) {
            const QPoint p(int((85 + logicalX) * ratio), int(85 * ratio));
            return qAlpha(img.pixel(p));
        };
        QVERIFY(alphaAt(0) > 250);
        const int rim = alphaAt(60);
        QVERIFY2(rim > 90 && rim < 170, qPrintable(QString::number(rim)));
        QVERIFY(alphaAt(70) > 0);
    }

    // A tall sprite is drawn in bands without antialiased edges: the pixels of one antialiased
    // scaled draw, give or take a level at its transparent rim, with no seams, at any ratio,
    // turn, opacity or clip.
    void aTallSpriteDrawsAsOneFill_data()
    {
        QTest::addColumn<qreal>("dpr");
        QTest::addColumn<qreal>("turn");
        QTest::addColumn<bool>("clip");
        QTest::newRow("ratio 1") << 1.0 << 0.0 << false;
        QTest::newRow("ratio 1.25, turned") << 1.25 << 37.0 << false;
        QTest::newRow("ratio 2, clipped") << 2.0 << 0.0 << true;
        QTest::newRow("ratio 1.5, turned, clipped") << 1.5 << 113.0 << true;
    }
    void aTallSpriteDrawsAsOneFill()
    {
        QFETCH(qreal, dpr);
        QFETCH(qreal, turn);
        QFETCH(bool, clip);
        const BlurCache::Sprite sprite =
            cache.disc(QPointF(150, 150), 90, 14, QColor(40, 120, 220), dpr);
        bool hintsKept = true;
        const auto paint = [&](bool whole) {
            QImage image(QSize(300, 300) * dpr, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(dpr);
            image.fill(Qt::white);
            QPainter p(&image);
            p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
            p.setOpacity(0.6);
            if (clip)
                p.setClipRect(QRectF(40.5, 20, 200, 230));
            p.translate(150, 150);
            p.rotate(turn);
            p.translate(-150, -150);
            if (whole)
                p.drawImage(QRectF(sprite.topLeft, sprite.image.deviceIndependentSize()),
                            sprite.image);
            else
                sprite.draw(p);
            hintsKept = hintsKept && p.testRenderHint(QPainter::Antialiasing);
            return image;
        };
        const QImage banded = paint(false);
        const QImage whole = paint(true);
        int off = 0;
        for (int y = 0; y < whole.height(); ++y) {
            for (int x = 0; x < whole.width(); ++x) {
                const QRgb a = banded.pixel(x, y);
                const QRgb b = whole.pixel(x, y);
                off = std::max({off, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                std::abs(qBlue(a) - qBlue(b))});
            }
        }
        QVERIFY2(off <= 1, qPrintable(QString::number(off)));
        QVERIFY(hintsKept);
    }

    void blurCacheShrinksToWhatWasDrawnLast()
    {
        BlurCache c;
        for (int r = 40; r < 80; ++r)
            c.disc(QPointF(0, 0), r, 2, QColor(Qt::green), 1.0);
        c.disc(QPointF(0, 0), 40, 2, QColor(Qt::green), 1.0); // drawn again: the most recent
        const int misses = c.misses();
        const qsizetype before = c.kilobytes();
        c.shrinkTo(before / 4);
        QVERIFY(c.kilobytes() <= before / 4);
        c.disc(QPointF(0, 0), 40, 2, QColor(Qt::green), 1.0);
        QCOMPARE(c.misses(), misses);
        c.disc(QPointF(0, 0), 41, 2, QColor(Qt::green), 1.0); // among the oldest: dropped
        QCOMPARE(c.misses(), misses + 1);
        // Shrinking leaves the room for new sprites as it was.
        for (int r = 40; r < 80; ++r)
            c.disc(QPointF(0, 0), r, 2, QColor(Qt::green), 1.0);
        QVERIFY(c.kilobytes() > before / 2);
    }
};

QTEST_MAIN(TestLogoPowerButton)
#include "tst_logo_power_button.moc"
