/*
 * Paints a flat text button in which one colour serves the label, the tint behind it and the focus
 * ring. Hover is kept in m_hovered by the enter and leave handlers, while press, focus and the
 * enabled state come from the base class; paintEvent() puts them together. Measuring and drawing
 * share labelFont(), so the size hint fits the text as painted.
 */
#include "banners/strip_button.h"

#include "theme/theme.h"
#include "widgets/label.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

StripButton::StripButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_color = Theme::current().colors.primary;
}

void StripButton::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    update();
}

QFont StripButton::labelFont() const
{
    QFont font = Label::fontFor(Label::Style::labelLarge);
    font.setPixelSize(13);
    font.setWeight(QFont::Bold);
    return font;
}

QSize StripButton::sizeHint() const
{
    const QFontMetrics metrics(labelFont());
    // A label 50 px wide asks for 50 + 2 * 12 = 74; a font 17 px high gives 25, which is raised to
    // the minimum of 36.
    return QSize(metrics.horizontalAdvance(text()) + 2 * padding,
                 qMax(minHeight, metrics.height() + 8));
}

void StripButton::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = theme.radii.button;
    const bool enabled = isEnabled();
    if (enabled && (isDown() || m_hovered || hasFocus())) {
        QPainterPath path;
        path.addRoundedRect(box, radius, radius);
        // A press is tinted more strongly than hover or focus and wins when they coincide.
        painter.fillPath(path, withOpacity(m_color, isDown() ? 0.18 : 0.10));
        if (hasFocus())
            painter.strokePath(path, QPen(withOpacity(m_color, 0.6), 1.5));
    }
    const QColor ink = enabled ? m_color : withOpacity(m_color, 0.38);
    painter.setFont(labelFont());
    painter.setPen(ink);
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

void StripButton::keyPressEvent(QKeyEvent *event)
{
    // Enter is handled here instead of being left to the base class, and repeats are left out so
    // that holding the key clicks once.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && isEnabled() &&
        !event->isAutoRepeat()) {
        animateClick();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void StripButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void StripButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void StripButton::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    // The label's measure may have changed, so the layout is told to ask for the size hint again.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LanguageChange)
        updateGeometry();
}
