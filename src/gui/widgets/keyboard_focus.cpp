/*
 * Helpers for widgets worked by keyboard: one flags keyboard focus for the style sheet, one chains
 * Tab stops, one lets Enter click a button. They keep no state of their own beyond the widget's
 * property.
 */
#include "widgets/keyboard_focus.h"

#include <QAbstractButton>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QStyle>
#include <QWidget>

void markKeyboardFocus(QWidget *widget, const QFocusEvent *event)
{
    // A focus-out event has gotFocus() false, so passing it here clears the mark.
    const bool keyboard = event->gotFocus() && (event->reason() == Qt::TabFocusReason ||
                                                event->reason() == Qt::BacktabFocusReason ||
                                                event->reason() == Qt::ShortcutFocusReason);
    if (widget->property("keyboardFocus").toBool() == keyboard)
        return;
    widget->setProperty("keyboardFocus", keyboard);
    // Style sheet rules that select by property are matched again only on polishing, so the new
    // value would not show without this.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

namespace {
bool isTabStop(const QWidget *widget)
{
    return (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy();
}
} // namespace

void orderFocus(const QList<QWidget *> &parts)
{
    QList<QWidget *> stops;
    for (QWidget *part : parts) {
        if (!part)
            continue;
        // The part's stops in the order the window's focus chain has them now.
        QWidget *w = part;
        // The focus chain is a ring, so the walk ends on coming back to the part.
        do {
            if ((w == part || part->isAncestorOf(w)) && isTabStop(w) && !stops.contains(w))
                stops.append(w);
            w = w->nextInFocusChain();
        } while (w && w != part);
    }
    for (qsizetype i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops.at(i - 1), stops.at(i));
}

bool clickOnEnter(QAbstractButton *button, const QKeyEvent *event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    if (!event->isAutoRepeat())
        button->click();
    return true;
}
