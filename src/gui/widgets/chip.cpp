#include "widgets/chip.h"

#include "theme/theme.h"
#include "widgets/icons.h"
#include "widgets/keyboard_focus.h"

#include <QEvent>
#include <QFocusEvent>

Chip::Chip(const QString &text, const QString &iconName, QWidget *parent)
    : QPushButton(text, parent)
    , m_iconName(iconName)
{
    setFont(Theme::current().type.labelLarge);
    setCursor(Qt::PointingHandCursor);
    // Focus from the keyboard only, so the focus look means "Enter or Space acts here".
    setFocusPolicy(Qt::TabFocus);
    setAutoDefault(false);
    setIconSize(QSize(18, 18));
    refreshIcon();
}

void Chip::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::StyleChange)
        refreshIcon();
}

void Chip::checkStateSet()
{
    QPushButton::checkStateSet();
    refreshIcon();
}

void Chip::nextCheckState()
{
    QPushButton::nextCheckState();
    refreshIcon();
}

void Chip::refreshIcon()
{
    const ColorScheme &c = Theme::current().colors;
    // A selected filter without an icon of its own shows a check mark, as Material does.
    const QString name =
        m_iconName.isEmpty() && isCheckable() && isChecked() ? QStringLiteral("check") : m_iconName;
    if (name.isEmpty()) {
        setIcon({});
        return;
    }
    setIcon(Icons::icon(name, isChecked() ? c.primary : c.onSurfaceVariant, 18, layoutDirection()));
}

void Chip::focusInEvent(QFocusEvent *event)
{
    QPushButton::focusInEvent(event);
    markKeyboardFocus(this, event);
}

void Chip::focusOutEvent(QFocusEvent *event)
{
    QPushButton::focusOutEvent(event);
    markKeyboardFocus(this, event);
}
