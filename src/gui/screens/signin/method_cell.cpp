/*
 * Paints a sign-in button by hand: QAbstractButton keeps the text, the pressed state and the
 * click, and the paint code combines them with a hover flag and the current theme. Changes of
 * label or hover only ask for a repaint.
 */
#include "screens/signin/method_cell.h"

#include "theme/theme.h"
#include "widgets/icons.h"
#include "widgets/label.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kIcon = 22;
constexpr int kHeight = 72;
} // namespace

MethodCell::MethodCell(const QString &iconName, const QString &label, const QString &objectName,
                       QWidget *parent)
    : QAbstractButton(parent)
    , m_iconName(iconName)
{
    setObjectName(objectName);
    setLabel(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void MethodCell::setLabel(const QString &label)
{
    setText(label);
    setAccessibleName(label);
    setToolTip(label);
    update();
}

QSize MethodCell::sizeHint() const
{
    return {120, kHeight};
}

QSize MethodCell::minimumSizeHint() const
{
    // The row may squeeze a cell to 48 px, where the label is elided; the fixed vertical policy
    // holds the height at 72.
    return {48, kHeight};
}

void MethodCell::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.5);
    QPainterPath path;
    // The half-pixel inset centres the 1 px outline on whole pixels and keeps it from being cut at
    // the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    path.addRoundedRect(box, theme.radii.field, theme.radii.field);
    p.fillPath(path, theme.field);
    // The tint lies over the field colour, and a press wins over hover.
    if (isEnabled() && (m_hover || isDown()))
        p.fillPath(path, isDown() ? theme.pressedTint : theme.hoverTint);
    p.setPen(QPen(hasFocus() ? theme.colors.primary : theme.colors.outlineVariant, 1));
    p.drawPath(path);

    const qreal dpr = devicePixelRatioF();
    const QPixmap icon =
        Icons::pixmap(m_iconName, theme.colors.primary, kIcon, dpr, layoutDirection());
    const int top = 14;
    p.drawPixmap(QPoint((width() - kIcon) / 2, top), icon);

    const QFont font = Label::fontFor(Label::Style::labelMedium);
    p.setFont(font);
    p.setPen(theme.colors.onSurface);
    // The text starts at 14 + 22 + 8 = 44 px from the top; a cell 120 px wide leaves it 108 px.
    const QRect textBox(6, top + kIcon + 8, width() - 12, QFontMetrics(font).height());
    const QString shown = QFontMetrics(font).elidedText(text(), Qt::ElideRight, textBox.width());
    p.drawText(textBox, Qt::AlignHCenter | Qt::AlignVCenter, shown);
}

void MethodCell::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void MethodCell::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}
