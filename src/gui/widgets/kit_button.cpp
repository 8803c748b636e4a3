/*
 * Keeps a push button's look in step with its tone, compactness, icon and focus. Changes of tone
 * or size polish the button again so the style sheet reads the new property values, and the icon
 * is redrawn in the colour that the subclass's contentColor() returns. Style and layout direction
 * changes redraw the icon too, while focus events go through markKeyboardFocus().
 */
#include "widgets/kit_button.h"

#include "theme/theme.h"
#include "widgets/icons.h"
#include "widgets/keyboard_focus.h"

#include <QEvent>
#include <QFocusEvent>
#include <QStyle>

KitButton::KitButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
{
    setFont(Theme::current().type.labelLarge);
    setCursor(Qt::PointingHandCursor);
    // Focus from the keyboard only, so the focus look means "Enter or Space acts here".
    setFocusPolicy(Qt::TabFocus);
    // In a dialog a QPushButton is auto-default from the start, which would let it take over Enter
    // once focused.
    setAutoDefault(false);
}

void KitButton::setTone(Tone tone)
{
    if (tone == m_tone)
        return;
    m_tone = tone;
    repolish();
    refreshIcon();
}

QString KitButton::toneName() const
{
    switch (m_tone) {
    case Tone::primary:
        return QStringLiteral("primary");
    case Tone::error:
        return QStringLiteral("error");
    case Tone::onSurface:
        return QStringLiteral("onSurface");
    case Tone::muted:
        return QStringLiteral("muted");
    }
    return {};
}

void KitButton::setCompact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    repolish();
}

void KitButton::setIconName(const QString &name)
{
    m_iconName = name;
    refreshIcon();
}

void KitButton::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    // The icon is drawn in the theme's text colour of the button.
    if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::StyleChange)
        refreshIcon();
}

void KitButton::repolish()
{
    style()->unpolish(this);
    style()->polish(this);
    update();
}

void KitButton::refreshIcon()
{
    // An empty name removes the icon, so a button can drop one it had.
    if (m_iconName.isEmpty()) {
        setIcon({});
        return;
    }
    setIcon(Icons::icon(m_iconName, contentColor(), 18, layoutDirection()));
    setIconSize(QSize(18, 18));
}

void KitButton::focusInEvent(QFocusEvent *event)
{
    // The base class handles the event first; the mark then polishes the button only if the
    // keyboard state changed.
    QPushButton::focusInEvent(event);
    markKeyboardFocus(this, event);
}

void KitButton::focusOutEvent(QFocusEvent *event)
{
    QPushButton::focusOutEvent(event);
    markKeyboardFocus(this, event);
}
