#include "widgets/blur_cache.h"

#include "platform/heap_tuning.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
// Sizes are kept in 1/64 px and angles in 1/64 degree: finer than anything visible, coarse
// enough that a resting or repeated frame finds its sprite.
qint64 q(qreal value)
{
    return qint64(std::llround(value * 64.0));
}

// The three box widths whose succession approximates a Gaussian of `sigma`.
std::array<int, 3> boxWidths(qreal sigma)
{
    constexpr int n = 3;
    const double ideal = std::sqrt(12.0 * sigma * sigma / n + 1.0);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double m = (12.0 * sigma * sigma - n * lower * lower - 4.0 * n * lower - 3.0 * n) /
                     (-4.0 * lower - 4.0);
    const int lowerCount = int(std::lround(m));
    std::array<int, 3> widths{};
    for (int i = 0; i < n; ++i)
        widths[i] = i < lowerCount ? lower : upper;
    return widths;
}

// One box pass along a line of `count` pixels `stride` apart into the contiguous `dst`;
// pixels beyond the line count as transparent.
void boxLine(const quint32 *src, int stride, quint32 *dst, int count, int radius)
{
    const quint32 window = quint32(2 * radius + 1);
    // Fixed-point reciprocal of the window: (sum * inv) >> 24 divides with rounding.
    const quint64 inv = ((quint64(1) << 24) + window / 2) / window;
    quint32 s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    const int first = radius < count ? radius : count - 1;
    for (int i = 0; i <= first; ++i) {
        const quint32 px = src[qsizetype(i) * stride];
        s0 += px & 0xFF;
        s1 += (px >> 8) & 0xFF;
        s2 += (px >> 16) & 0xFF;
        s3 += px >> 24;
    }
    constexpr quint64 half = quint64(1) << 23;
    for (int i = 0; i < count; ++i) {
        dst[i] = quint32((s0 * inv + half) >> 24) | (quint32((s1 * inv + half) >> 24) << 8) |
                 (quint32((s2 * inv + half) >> 24) << 16) |
                 (quint32((s3 * inv + half) >> 24) << 24);
        const int enter = i + radius + 1;
        if (enter < count) {
            const quint32 px = src[qsizetype(enter) * stride];
            s0 += px & 0xFF;
            s1 += (px >> 8) & 0xFF;
            s2 += (px >> 16) & 0xFF;
            s3 += px >> 24;
        }
        const int leave = i - radius;
        if (leave >= 0) {
            const quint32 px = src[qsizetype(leave) * stride];
            s0 -= px & 0xFF;
            s1 -= (px >> 8) & 0xFF;
            s2 -= (px >> 16) & 0xFF;
            s3 -= px >> 24;
        }
    }
}
} // namespace

void BlurCache::Sprite::draw(QPainter &painter) const
{
    const QRectF target(topLeft, image.deviceIndependentSize());
    // The raster engine hands a scaled fill of more than about a hundred spans to the thread
    // pool, whose wake-ups cost more than the fill itself. A tall sprite is drawn in bands of
    // fewer device rows, each clipped out of the same fill, so the pixels stay the same; its
    // edges are transparent, so it needs no antialiased edges, which would triple the spans.
    constexpr qreal bandRows = 64;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QRectF bounds = painter.transform().mapRect(target);
    const qreal band = bandRows / qMax(dpr, 1.0);
    const bool antialiased = painter.testRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (bounds.height() <= band || !painter.paintEngine() ||
        painter.paintEngine()->type() != QPaintEngine::Raster) {
        painter.drawImage(target, image);
    } else {
        const QTransform world = painter.transform();
        const bool clipped = painter.hasClipping();
        for (qreal top = std::floor(bounds.top()); top < bounds.bottom(); top += band) {
            painter.save();
            painter.resetTransform();
            const QRectF strip(bounds.left() - 1, top, bounds.width() + 2, band);
            painter.setClipRect(strip, clipped ? Qt::IntersectClip : Qt::ReplaceClip);
            painter.setTransform(world);
            painter.drawImage(target, image);
            painter.restore();
        }
    }
    painter.setRenderHint(QPainter::Antialiasing, antialiased);
}

BlurCache::BlurCache(qsizetype maxKilobytes)
    : m_sprites(maxKilobytes)
{
}

void BlurCache::shrinkTo(qsizetype kilobytes)
{
    const qsizetype max = m_sprites.maxCost();
    if (kilobytes >= max)
        return;
    const qsizetype before = m_sprites.totalCost();
    m_sprites.setMaxCost(kilobytes); // QCache drops the least recently used entries
    m_sprites.setMaxCost(max);
    // The dropped sprites are freed inside the heap, whose pages glibc keeps until it reuses
    // them; hand them back when a notable amount was let go.
    if (before - m_sprites.totalCost() >= 512)
        HeapTuning::releaseFreePages();
}

BlurCache &BlurCache::shared()
{
    static BlurCache cache;
    return cache;
}

QPainterPath BlurCache::arcPath(QPointF centre, qreal radius, qreal startDeg, qreal sweepDeg)
{
    // QPainterPath counts angles counter-clockwise; the painters count them clockwise.
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    QPainterPath path;
    path.arcMoveTo(box, -startDeg);
    path.arcTo(box, -startDeg, -sweepDeg);
    return path;
}

BlurCache::Sprite BlurCache::disc(QPointF centre, qreal radius, qreal sigma, QColor colour,
                                  qreal dpr)
{
    // The sprite of a disc does not depend on where it goes; only its corner moves.
    const Key key{{0, q(radius), q(sigma), qint64(colour.rgba()), q(dpr), 0, 0, 0, 0}};
    QPainterPath shape;
    shape.addEllipse(QPointF(0, 0), radius, radius);
    Sprite sprite = render(key, shape, false, 0, sigma, colour, dpr);
    sprite.topLeft += centre;
    return sprite;
}

BlurCache::Sprite BlurCache::roundedRect(QPointF topLeft, QSizeF size, qreal radius, qreal sigma,
                                         QColor colour, qreal dpr)
{
    const Key key{{2, q(size.width()), q(size.height()), q(radius), q(sigma), qint64(colour.rgba()),
                   q(dpr), 0, 0}};
    QPainterPath shape;
    shape.addRoundedRect(QRectF(QPointF(0, 0), size), radius, radius);
    Sprite sprite = render(key, shape, false, 0, sigma, colour, dpr);
    sprite.topLeft += topLeft;
    return sprite;
}

BlurCache::Sprite BlurCache::arc(qreal radius, qreal sweepDeg, qreal strokeWidth, qreal sigma,
                                 QColor colour, qreal dpr)
{
    const Key key{
        {1, q(radius), q(sigma), qint64(colour.rgba()), q(dpr), q(sweepDeg), q(strokeWidth), 0, 0}};
    return render(key, arcPath(QPointF(0, 0), radius, 0, sweepDeg), true, strokeWidth, sigma,
                  colour, dpr);
}

BlurCache::Sprite BlurCache::render(const Key &key, const QPainterPath &shape, bool stroke,
                                    qreal strokeWidth, qreal sigma, QColor colour, qreal dpr)
{
    if (const Sprite *hit = m_sprites.object(key))
        return *hit;
    ++m_misses;

    QPainterPath area = shape;
    if (stroke) {
        QPainterPathStroker stroker;
        stroker.setWidth(strokeWidth);
        stroker.setCapStyle(Qt::RoundCap);
        area = stroker.createStroke(shape);
    }
    const qreal margin = 3.0 * sigma + 1.0;
    const QRectF bounds = area.boundingRect().adjusted(-margin, -margin, margin, margin);
    const QSize full(qMax(1, int(std::ceil(bounds.width() * dpr))),
                     qMax(1, int(std::ceil(bounds.height() * dpr))));

    // A wide blur is computed on a smaller image: about three pixels per sigma suffice.
    const qreal deviceSigma = sigma * dpr;
    const qreal scale = std::clamp(3.0 / qMax(deviceSigma, 0.001), 0.15, 1.0);
    const QSize small(qMax(1, int(std::ceil(full.width() * scale))),
                      qMax(1, int(std::ceil(full.height() * scale))));
    QImage work(small, QImage::Format_ARGB32_Premultiplied);
    work.fill(Qt::transparent);
    {
        QPainter p(&work);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(qreal(small.width()) / bounds.width(), qreal(small.height()) / bounds.height());
        p.translate(-bounds.topLeft());
        p.fillPath(area, colour);
    }
    blur(work, deviceSigma * scale);
    // Kept at the blur's resolution and scaled while drawn: a smooth upscale of a blur looks the
    // same, and a wide sprite costs a fraction of its full-size memory. A copy, because an image
    // once painted on keeps its paint engine (its buffers weigh as much as a small sprite).
    QImage image = work.copy();
    image.setDevicePixelRatio(qreal(small.width()) / bounds.width());

    Sprite sprite{std::move(image), bounds.topLeft()};
    const qsizetype cost = qMax<qsizetype>(1, sprite.image.sizeInBytes() / 1024);
    // QCache takes ownership of a raw pointer, and may drop it at once when it is too large.
    m_sprites.insert(key, new Sprite(sprite), cost);
    return sprite;
}

void BlurCache::blur(QImage &image, qreal sigma)
{
    if (sigma < 0.3 || image.isNull())
        return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = image.width();
    const int h = image.height();
    const int stride = int(image.bytesPerLine() / 4);
    auto *pixels = reinterpret_cast<quint32 *>(image.bits());
    std::vector<quint32> line(size_t(qMax(w, h)));
    for (const int width : boxWidths(sigma)) {
        const int radius = (width - 1) / 2;
        if (radius <= 0)
            continue;
        for (int y = 0; y < h; ++y) {
            quint32 *row = pixels + qsizetype(y) * stride;
            boxLine(row, 1, line.data(), w, radius);
            std::copy_n(line.data(), w, row);
        }
        for (int x = 0; x < w; ++x) {
            boxLine(pixels + x, stride, line.data(), h, radius);
            for (int y = 0; y < h; ++y)
                pixels[qsizetype(y) * stride + x] = line[size_t(y)];
        }
    }
}
