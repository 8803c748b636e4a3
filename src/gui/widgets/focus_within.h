#pragma once

class QWidget;

// Moves the focus to the next (or previous) Tab stop inside `scope`, going round its own stops
// only: the window's focus chain also runs through what lies under an overlay. Always true, so
// that the focus never leaves the scope by Tab.
bool moveFocusWithin(QWidget *scope, bool next);
