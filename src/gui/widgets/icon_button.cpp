/*
 * Shows one named icon in a fixed square button, made anew by refresh() when its name, ink, style
 * or layout direction changes.
 */
#include "widgets/icon_button.h"

#include "theme/theme.h"
#include "widgets/icons.h"
#include "widgets/keyboard_focus.h"

#include <QEvent>
#include <QFocusEvent>

IconButton::IconButton(const QString &iconName, const QString &label, int iconSize, QWidget *parent)
    : QToolButton(parent)
    , m_iconName(iconName)
    , m_iconSize(iconSize)
    , m_ink(Inks::muted)
{
    setLabel(label);
    setCursor(Qt::PointingHandCursor);
    // Focus from the keyboard only, so the focus look means "Enter or Space acts here".
    setFocusPolicy(Qt::TabFocus);
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Icons up to 18 get 10 px more and larger ones 14: 18 gives 28, 22 gives 36, and 14 is raised
    // from 24 to 28.
    const int box = qMax(28, iconSize + (iconSize <= 18 ? 10 : 14));
    setFixedSize(box, box);
    setIconSize(QSize(iconSize, iconSize));
    refresh();
}

void IconButton::setIconName(const QString &name)
{
    m_iconName = name;
    refresh();
}

void IconButton::setIconInk(Ink ink)
{
    m_ink = ink;
    refresh();
}

void IconButton::setLabel(const QString &label)
{
    setToolTip(label);
    setAccessibleName(label);
}

void IconButton::changeEvent(QEvent *event)
{
    QToolButton::changeEvent(event);
    // The icon holds the colour and direction it was made with, so either change needs a new one.
    if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::StyleChange)
        refresh();
}

void IconButton::refresh()
{
    // The ink is asked again each time, so the colour comes from the theme in force now.
    setIcon(Icons::icon(m_iconName, m_ink(Theme::current()), m_iconSize, layoutDirection()));
}

void IconButton::focusInEvent(QFocusEvent *event)
{
    QToolButton::focusInEvent(event);
    markKeyboardFocus(this, event);
}

void IconButton::focusOutEvent(QFocusEvent *event)
{
    QToolButton::focusOutEvent(event);
    markKeyboardFocus(this, event);
}
