/*
 * Walks the focus chain from the focused widget, or from the scope itself, to the next enabled Tab
 * stop inside the scope.
 */
#include "widgets/focus_within.h"

#include <QWidget>

bool moveFocusWithin(QWidget *scope, bool next)
{
    QWidget *focus = scope->focusWidget();
    QWidget *start = focus && scope->isAncestorOf(focus) ? focus : scope;
    QWidget *candidate = start;
    // The chain is a ring, so the walk ends at its start when nothing else qualifies.
    do {
        candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
        if (candidate != scope && scope->isAncestorOf(candidate) &&
            (candidate->focusPolicy() & Qt::TabFocus) && candidate->isEnabled() &&
            candidate->isVisibleTo(scope)) {
            candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    } while (candidate != start);
    return true;
}
