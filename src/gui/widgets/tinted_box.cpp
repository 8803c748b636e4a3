/*
 * Fills a rounded box with a colour role resolved at paint time, so only a change of role has to
 * ask for a repaint.
 */
#include "widgets/tinted_box.h"

#include "theme/theme.h"

#include <QPainter>
#include <QPainterPath>

TintedBox::TintedBox(Ink ink, qreal opacity, int radius, QWidget *parent)
    : QFrame(parent)
    , m_ink(ink)
    , m_opacity(opacity)
    , m_radius(radius)
{
}

void TintedBox::setInk(Ink ink)
{
    // The same ink again costs no repaint.
    if (ink == m_ink)
        return;
    m_ink = ink;
    update();
}

QColor TintedBox::color() const
{
    return m_ink(Theme::current());
}

void TintedBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    p.fillPath(box, withOpacity(color(), m_opacity));
}
