#include "widgets/page_fade.h"

#include "widgets/kept_picture.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QWidget>

#include <algorithm>

PageFade::PageFade(QWidget *page)
    : QGraphicsEffect(page)
    , m_page(page)
{
}

void PageFade::setOpacity(qreal opacity)
{
    opacity = std::clamp<qreal>(opacity, 0.0, 1.0);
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
    // The window's kept picture, given back at the end of this frame.
    QImage picture = KeptPicture::borrow(pixels, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(dpr);
    {
        // Inside the effect's own drawing the page draws itself plainly.
        QPainter clear(&picture);
        clear.setCompositionMode(QPainter::CompositionMode_Source);
        clear.fillRect(QRect(QPoint(0, 0), m_page->size()), Qt::transparent);
    }
    m_page->render(&picture, QPoint(), QRegion(QRect(QPoint(0, 0), m_page->size())),
                   QWidget::DrawChildren);
    painter->save();
    painter->setOpacity(m_opacity);
    painter->drawImage(QRectF(QPointF(0, 0), QSizeF(m_page->size())), picture,
                       QRectF(QPointF(0, 0), QSizeF(pixels)));
    painter->restore();
}
