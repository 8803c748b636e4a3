/*
 * Shows the flag of a locale code through a FlagPainter, clipped to rounded corners. setCode()
 * replaces the painter, and sizeHint() and flagRect() derive the geometry from m_size alone.
 */
#include "widgets/locale_flag.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

LocaleFlag::LocaleFlag(const QString &code, qreal size, QWidget *parent)
    : QWidget(parent)
    , m_painter(code)
    , m_size(size)
{
    setObjectName(QStringLiteral("locale_flag_") + code);
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TranslucentBackground);
}

QRectF LocaleFlag::flagRect() const
{
    // For a size of 24 the flag is 24 × 16.8 in a 24 × 17 widget, which leaves 0.1 above and
    // below.
    const QSizeF flag(m_size, 0.7 * m_size);
    const QSizeF box = sizeHint();
    return QRectF(QPointF((box.width() - flag.width()) / 2.0, (box.height() - flag.height()) / 2.0),
                  flag);
}

void LocaleFlag::setCode(const QString &code)
{
    const FlagPainter next(code);
    // Ends early when the new painter would draw the same, keeping the object name too.
    if (!next.shouldRepaint(m_painter))
        return;
    m_painter = next;
    setObjectName(QStringLiteral("locale_flag_") + code);
    update();
}

QSize LocaleFlag::sizeHint() const
{
    return QSize(int(std::ceil(m_size)), int(std::ceil(0.7 * m_size)));
}

void LocaleFlag::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = flagRect();
    QPainterPath clip;
    clip.addRoundedRect(area, cornerRadius, cornerRadius);
    painter.setClipPath(clip);
    m_painter.paint(painter, area);
}
