/*
 * Draws a rounded track and, over it, a fill whose width is the stored fraction of the track. The
 * setters repaint only when their value really changes.
 */
#include "screens/stats/fill_bar.h"

#include "theme/theme.h"

#include <QPainter>

#include <algorithm>

FillBar::FillBar(int thickness, QWidget *parent)
    : QWidget(parent)
    , m_thickness(thickness)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(thickness);
}

void FillBar::setFraction(double fraction)
{
    fraction = std::clamp(fraction, 0.0, 1.0);
    // qFuzzyCompare compares relative to the size of its arguments and so fails near zero; adding
    // 1 to both sides makes 0 and tiny fractions comparable.
    if (qFuzzyCompare(fraction + 1, m_fraction + 1))
        return;
    m_fraction = fraction;
    update();
}

void FillBar::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

QColor FillBar::color() const
{
    return m_color.isValid() ? m_color : Theme::current().colors.primary;
}

QSize FillBar::sizeHint() const
{
    return {120, m_thickness};
}

QSize FillBar::minimumSizeHint() const
{
    return {m_thickness * 2, m_thickness};
}

void FillBar::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QRectF track = rect();
    // Half the height as radius makes the ends full half circles.
    const qreal radius = track.height() / 2;
    p.setBrush(theme.colors.outlineVariant);
    p.drawRoundedRect(track, radius, radius);
    if (m_fraction <= 0)
        return;
    QRectF fill = track;
    fill.setWidth(track.width() * m_fraction);
    // In a right-to-left layout the fill starts at the right edge: a fraction of 0.3 on 100 pixels
    // covers 70 to 100.
    if (layoutDirection() == Qt::RightToLeft)
        fill.moveRight(track.right());
    p.setBrush(color());
    p.drawRoundedRect(fill, radius, radius);
}
