#pragma once

#include <QList>

class QAbstractButton;
class QFocusEvent;
class QKeyEvent;
class QWidget;

// Sets the dynamic property "keyboardFocus" while `widget` holds a focus that came from the
// keyboard (Tab, Backtab, a shortcut), so the style sheet shows a focus look only then, not after
// a click or when a window hands its first widget the focus.
void markKeyboardFocus(QWidget *widget, const QFocusEvent *event);

// Puts the Tab stops of `parts` one after another in reading order: each part is a stop itself
// or holds stops (its stops keep their order among themselves). Null parts are skipped, and so
// are hidden stops by Tab itself, so a part may come and go.
void orderFocus(const QList<QWidget *> &parts);

// Enter clicks `button` as Space does (a held key clicks once). True when the key was Enter, so
// the caller's keyPressEvent is done; else it passes the event on.
bool clickOnEnter(QAbstractButton *button, const QKeyEvent *event);
