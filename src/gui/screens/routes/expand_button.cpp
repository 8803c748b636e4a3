/*
 * Draws a round checkable button whose checked state means expanded and whose arrow, background
 * tint and focus ring are painted from the current theme.
 */
#include "screens/routes/expand_button.h"

#include "theme/theme.h"
#include "widgets/icons.h"
#include "widgets/keyboard_focus.h"

#include <QPainter>
#include <QTransform>

namespace {
constexpr int kIcon = 22;
} // namespace

ExpandButton::ExpandButton(QWidget *parent)
    : QToolButton(parent)
{
    setObjectName(QStringLiteral("expand_button"));
    setCheckable(true);
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(32, 32);
}

void ExpandButton::setExpanded(bool expanded)
{
    // The checked state is the only store of expansion, so paintEvent and expanded() cannot
    // disagree.
    setChecked(expanded);
    update();
}

void ExpandButton::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (isDown())
        p.setBrush(theme.pressedTint);
    else if (underMouse())
        p.setBrush(theme.hoverTint);
    else
        p.setBrush(Qt::NoBrush);
    // The ring depends on a dynamic property, so the focus handlers call update() after marking to
    // have it redrawn.
    p.setPen(property("keyboardFocus").toBool() ? QPen(theme.colors.primary, 2) : Qt::NoPen);
    p.drawEllipse(box);
    const QPixmap chevron =
        Icons::pixmap(QStringLiteral("chevron_right"), theme.muted(), kIcon, devicePixelRatioF());
    // With the origin at the centre the arrow turns in place: a right-pointing chevron turned by
    // 90 points down, by -90 up.
    p.translate(rect().center());
    p.rotate(isChecked() ? -90 : 90);
    p.drawPixmap(QPointF(-kIcon / 2.0, -kIcon / 2.0), chevron);
}

void ExpandButton::focusInEvent(QFocusEvent *event)
{
    QToolButton::focusInEvent(event);
    markKeyboardFocus(this, event);
    update();
}

void ExpandButton::focusOutEvent(QFocusEvent *event)
{
    QToolButton::focusOutEvent(event);
    markKeyboardFocus(this, event);
    update();
}

void ExpandButton::keyPressEvent(QKeyEvent *event)
{
    // A key that clickOnEnter handled must not reach the base class as well.
    if (clickOnEnter(this, event))
        return;
    QToolButton::keyPressEvent(event);
}
