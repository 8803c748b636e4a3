#pragma once

class QFocusEvent;
class QWidget;

// Sets the dynamic property "keyboardFocus" while `widget` holds a focus that came from the
// keyboard (Tab, Backtab, a shortcut), so the style sheet shows a focus look only then, not after
// a click or when a window hands its first widget the focus.
void markKeyboardFocus(QWidget *widget, const QFocusEvent *event);
