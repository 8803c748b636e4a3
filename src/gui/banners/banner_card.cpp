/*
 * Paints a rounded box with its shadows inside a translucent widget. The setters only store the
 * look and ask for a repaint; paintEvent() draws it within cardRect(), the widget less its outer
 * margins.
 */
#include "banners/banner_card.h"

#include "theme/theme.h"
#include "widgets/blur_cache.h"

#include <QPainter>
#include <QPainterPath>

BannerCard::BannerCard(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // A layout set on the card starts inside both margins together: 26 left, 18 top, 52 right, 22
    // bottom.
    setContentsMargins(outerMargins + padding);
}

void BannerCard::setColors(const QColor &fill, const QColor &border)
{
    m_fill = fill;
    m_border = border;
    update();
}

void BannerCard::setShadows(const QList<BoxShadow> &shadows)
{
    m_shadows = shadows;
    update();
}

QRectF BannerCard::cardRect() const
{
    return QRectF(rect().marginsRemoved(outerMargins));
}

void BannerCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Shadow sprites come at their blur's resolution and are scaled while drawn.
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF box = cardRect();
    const qreal radius = Theme::current().radii.card;
    const qreal dpr = devicePixelRatioF();
    for (const BoxShadow &shadow : m_shadows) {
        const auto sprite = BlurCache::shared().roundedRect(
            box.topLeft() + shadow.offset, box.size(), radius, shadow.sigma(), shadow.color, dpr);
        sprite.draw(painter);
    }
    QPainterPath path;
    // The 1 px pen is centred on the path, so half a pixel inwards keeps the border inside the
    // box.
    path.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.fillPath(path, m_fill);
    painter.strokePath(path, QPen(m_border, 1.0));
}
