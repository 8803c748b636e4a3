/*
 * Draws a fading page by rendering it into a shared off-screen picture and painting that with the
 * current opacity. prepare() allocates the picture ahead of time and touchSome() writes its rows
 * in small batches from the event loop; draw() allocates it itself if it is still too small. The
 * picture is shared state, so draws must not overlap.
 */
#include "widgets/page_fade.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstring>

namespace {
// One transition runs at a time, so one picture serves them all.
struct Kept
{
    QImage picture;
    int touched = 0; // rows whose memory has been written once
};

Kept &kept()
{
    static Kept one;
    return one;
}

QImage &keptPicture()
{
    return kept().picture;
}

// Queues itself until every row is written. Zeroing rows between two frames loses nothing, because
// draw() clears and renders its area afresh each time.
void touchSome()
{
    // About a millisecond of first touches a turn.
    constexpr int rowsPerTurn = 96;
    Kept &k = kept();
    const int end = std::min(k.picture.height(), k.touched + rowsPerTurn);
    for (; k.touched < end; ++k.touched)
        std::memset(k.picture.scanLine(k.touched), 0, size_t(k.picture.bytesPerLine()));
    if (k.touched < k.picture.height())
        QTimer::singleShot(0, &touchSome);
}
} // namespace

void PageFade::prepare(const QWidget *stack)
{
    if (!stack)
        return;
    // Device pixels: a stack of 400 by 300 at a ratio of 1.5 needs 600 by 450.
    const QSize pixels = (QSizeF(stack->size()) * stack->devicePixelRatioF()).toSize();
    Kept &k = kept();
    if (pixels.isEmpty() ||
        (k.picture.width() >= pixels.width() && k.picture.height() >= pixels.height()))
        return;
    // If a batch is already queued, it carries on with the new picture from row 0, so no second
    // timer is started.
    const bool touching = k.touched < k.picture.height();
    // Each side only grows: an 800 by 600 picture asked to hold 600 by 900 becomes 800 by 900.
    k.picture = QImage(pixels.expandedTo(k.picture.size()), QImage::Format_ARGB32_Premultiplied);
    k.touched = 0;
    if (!touching)
        QTimer::singleShot(0, &touchSome);
}

PageFade::PageFade(QWidget *page)
    : QGraphicsEffect(page)
    , m_page(page)
{
}

void PageFade::setOpacity(qreal opacity)
{
    opacity = std::clamp<qreal>(opacity, 0.0, 1.0);
    // An unchanged value causes no repaint.
    if (qFuzzyCompare(opacity, m_opacity))
        return;
    m_opacity = opacity;
    update();
}

void PageFade::draw(QPainter *painter)
{
    if (m_opacity <= 0.0 || !m_page)
        return;
    if (m_opacity >= 1.0) {
        drawSource(painter);
        return;
    }
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
    const QSize pixels = (QSizeF(m_page->size()) * dpr).toSize();
    if (pixels.isEmpty())
        return;
    QImage &picture = keptPicture();
    if (picture.width() < pixels.width() || picture.height() < pixels.height()) {
        picture = QImage(pixels.expandedTo(picture.size()), QImage::Format_ARGB32_Premultiplied);
        // The drawing below writes to this memory anyway, so queued batches are told that nothing
        // is left to do.
        kept().touched = picture.height();
    }
    picture.setDevicePixelRatio(dpr);
    {
        // Inside the effect's own drawing the page draws itself plainly.
        QPainter clear(&picture);
        // Source mode replaces the old pixels; blending a transparent color over them would leave
        // the last frame in place.
        clear.setCompositionMode(QPainter::CompositionMode_Source);
        clear.fillRect(QRect(QPoint(0, 0), m_page->size()), Qt::transparent);
    }
    // Leaving out DrawWindowBackground keeps the unpainted parts of the page transparent.
    m_page->render(&picture, QPoint(), QRegion(QRect(QPoint(0, 0), m_page->size())),
                   QWidget::DrawChildren);
    painter->save();
    painter->setOpacity(m_opacity);
    // The source rectangle is in device pixels and cuts off whatever a larger earlier page left
    // outside it.
    painter->drawImage(QRectF(QPointF(0, 0), QSizeF(m_page->size())), picture,
                       QRectF(QPointF(0, 0), QSizeF(pixels)));
    painter->restore();
}
