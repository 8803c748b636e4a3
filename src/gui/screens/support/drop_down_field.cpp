/*
 * Leaves the look and behaviour of the combo box to QComboBox and adds a chevron on top, muted, or
 * faded when the field is disabled. Focus changes go to the base class first and are then passed
 * to markKeyboardFocus().
 */
#include "screens/support/drop_down_field.h"

#include "theme/theme.h"
#include "widgets/icons.h"
#include "widgets/keyboard_focus.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QTransform>

namespace {
constexpr int kChevron = 18;
constexpr int kEndGap = 14;
} // namespace

DropDownField::DropDownField(QWidget *parent)
    : QComboBox(parent)
{
    setFont(Theme::current().type.bodyMedium);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The popup list is a widget of its own, so it is given the field's font explicitly.
    view()->setFont(Theme::current().type.bodyMedium);
}

void DropDownField::paintEvent(QPaintEvent *event)
{
    // The base paints first, or it would cover the chevron.
    QComboBox::paintEvent(event);
    const Theme &theme = Theme::current();
    const QColor color = isEnabled() ? theme.muted() : withOpacity(theme.colors.onSurface, 0.38);
    // The kit's chevron points along the reading direction; turned, it points down.
    const QPixmap chevron =
        Icons::pixmap(QStringLiteral("chevron_right"), color, kChevron, devicePixelRatioF())
            .transformed(QTransform().rotate(90), Qt::SmoothTransformation);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // At a width of 200 the chevron starts at 200 - 14 - 18 = 168; right to left it starts at 14,
    // the same gap from the other edge.
    const int x = rtl ? kEndGap : width() - kEndGap - kChevron;
    QPainter p(this);
    p.drawPixmap(QRect(x, (height() - kChevron) / 2, kChevron, kChevron), chevron);
}

void DropDownField::focusInEvent(QFocusEvent *event)
{
    QComboBox::focusInEvent(event);
    markKeyboardFocus(this, event);
}

void DropDownField::focusOutEvent(QFocusEvent *event)
{
    QComboBox::focusOutEvent(event);
    markKeyboardFocus(this, event);
}
