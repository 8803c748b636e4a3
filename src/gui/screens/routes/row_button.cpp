/*
 * Turns a plain QAbstractButton into a row that paints only its tints and focus ring and leaves
 * the content to child widgets. Children are made transparent to the mouse as they are polished,
 * so presses land on the row, except for those marked through passMouse(). The m_tappable flag
 * gates hover, press and the Enter key alike.
 */
#include "screens/routes/row_button.h"

#include "theme/theme.h"
#include "widgets/keyboard_focus.h"

#include <QChildEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
const char *const kPassMouse = "rowButtonPassMouse";
} // namespace

RowButton::RowButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void RowButton::setTappable(bool tappable)
{
    m_tappable = tappable;
    setFocusPolicy(tappable ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Leaving the flag set would bring back a stale hover tint once the row is tappable again.
    if (!tappable)
        m_hover = false;
    update();
}

// The property makes childEvent() skip a child that is polished later; clearing the attribute
// covers one that was polished already.
void RowButton::passMouse(QWidget *child)
{
    child->setProperty(kPassMouse, true);
    child->setAttribute(Qt::WA_TransparentForMouseEvents, false);
}

void RowButton::childEvent(QChildEvent *event)
{
    QAbstractButton::childEvent(event);
    // At the polish event the child is fully constructed, so the cast to QWidget works, which it
    // may not yet do when a child is added.
    if (event->type() != QEvent::ChildPolished)
        return;
    if (auto *child = qobject_cast<QWidget *>(event->child());
        child && !child->property(kPassMouse).toBool())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void RowButton::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The ring's pen is 2 wide and centred on the path, so an inset of 1 keeps it inside the
    // widget.
    shape.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), m_radius, m_radius);
    if (m_tappable && isDown())
        p.fillPath(shape, theme.pressedTint);
    else if (m_tappable && m_hover)
        p.fillPath(shape, theme.hoverTint);
    if (property("keyboardFocus").toBool()) {
        p.setPen(QPen(theme.colors.primary, 2));
        p.drawPath(shape);
    }
}

void RowButton::keyPressEvent(QKeyEvent *event)
{
    if (m_tappable && clickOnEnter(this, event))
        return;
    QAbstractButton::keyPressEvent(event);
}

void RowButton::mousePressEvent(QMouseEvent *event)
{
    // An ignored event goes on to the parent widget, so a row that is only read does not swallow
    // the press.
    if (!m_tappable) {
        event->ignore();
        return;
    }
    QAbstractButton::mousePressEvent(event);
}

void RowButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_tappable) {
        event->ignore();
        return;
    }
    QAbstractButton::mouseReleaseEvent(event);
}

void RowButton::focusInEvent(QFocusEvent *event)
{
    QAbstractButton::focusInEvent(event);
    markKeyboardFocus(this, event);
    update();
}

void RowButton::focusOutEvent(QFocusEvent *event)
{
    QAbstractButton::focusOutEvent(event);
    markKeyboardFocus(this, event);
    update();
}

void RowButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    m_hover = m_tappable;
    update();
}

void RowButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    m_hover = false;
    update();
}
