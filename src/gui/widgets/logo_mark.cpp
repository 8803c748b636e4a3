/*
 * Paints the logo tile from a cached pixmap. setColour() empties the cache, paintEvent() refills
 * it through render() when it is empty or made for another pixel ratio, and changeEvent() feeds in
 * the theme's colour.
 */
#include "widgets/logo_mark.h"

#include "theme/theme.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

LogoMark::LogoMark(qreal size, QWidget *parent)
    : QWidget(parent)
    , m_painter(Theme::current().colors.primary)
    , m_size(size)
{
    setObjectName(QStringLiteral("logo_mark"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(sizeHint());
}

QSize LogoMark::sizeHint() const
{
    const int side = int(std::ceil(m_size));
    return {side, side};
}

void LogoMark::setColour(const QColor &colour)
{
    const LabyrinthPainter next(colour);
    if (!next.shouldRepaint(m_painter))
        return;
    m_painter = next;
    // A null pixmap is the sign for the next paintEvent() to render again.
    m_tile = QPixmap();
    update();
}

QPixmap LogoMark::render(const LabyrinthPainter &painter, qreal size, qreal devicePixelRatio)
{
    // A size of 33 at ratio 1.5 needs 49.5 pixels, rounded up to 50. Once the pixmap knows its
    // ratio, the painter works in logical units, so the box below stays 33 wide.
    const int side = int(std::ceil(size * devicePixelRatio));
    QPixmap tile(side, side);
    tile.setDevicePixelRatio(devicePixelRatio);
    tile.fill(Qt::transparent);
    QPainter p(&tile);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, size, size);
    QPainterPath shape;
    shape.addRoundedRect(box, cornerFraction * size, cornerFraction * size);
    p.fillPath(shape, QColor::fromRgba(tileColour));
    painter.paint(p, box);
    return tile;
}

void LogoMark::paintEvent(QPaintEvent *)
{
    const qreal dpr = devicePixelRatioF();
    if (m_tile.isNull() || !qFuzzyCompare(m_tile.devicePixelRatio(), dpr)) {
        m_tile = render(m_painter, m_size, dpr);
        ++m_renders;
    }
    QPainter p(this);
    p.drawPixmap(QPointF(0, 0), m_tile);
}

void LogoMark::changeEvent(QEvent *event)
{
    // The application's style sheet changes with the theme.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange)
        setColour(Theme::current().colors.primary);
    QWidget::changeEvent(event);
}
