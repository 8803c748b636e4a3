/*
 * Paints a count as a pill that sizes and hides itself whenever setCount() runs. Clicks pass
 * through to the widget beneath.
 */
#include "widgets/badge.h"

#include "theme/theme.h"

#include <QPainter>

Badge::Badge(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFont(Theme::current().type.labelSmall);
    hide();
}

void Badge::setCount(int count)
{
    m_count = qMax(0, count);
    setAccessibleName(text());
    setVisible(m_count > 0);
    resize(sizeHint());
    update();
}

QString Badge::text() const
{
    return m_count > 99 ? QStringLiteral("99+") : QString::number(m_count);
}

QSize Badge::sizeHint() const
{
    const int h = 16;
    // Never narrower than high: text 5 px wide gives 15, raised to 16, a circle.
    return {qMax(h, fontMetrics().horizontalAdvance(text()) + 10), h};
}

void Badge::paintEvent(QPaintEvent *)
{
    const ColorScheme &c = Theme::current().colors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(c.error);
    // The half-pixel inset keeps the smoothed edge inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    p.setPen(c.onError);
    p.drawText(rect(), Qt::AlignCenter, text());
}
