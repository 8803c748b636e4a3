#include "widgets/keyboard_focus.h"

#include <QFocusEvent>
#include <QStyle>
#include <QWidget>

void markKeyboardFocus(QWidget *widget, const QFocusEvent *event)
{
    const bool keyboard = event->gotFocus() && (event->reason() == Qt::TabFocusReason ||
                                                event->reason() == Qt::BacktabFocusReason ||
                                                event->reason() == Qt::ShortcutFocusReason);
    if (widget->property("keyboardFocus").toBool() == keyboard)
        return;
    widget->setProperty("keyboardFocus", keyboard);
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}
