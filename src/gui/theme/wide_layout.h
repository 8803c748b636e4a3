#pragma once

#include <QSize>

class QWidget;

// The one test of the wide arrangement: at least 720 logical pixels wide and a shorter side of
// at least 600.
bool isWideLayout(const QSize &windowSize);
// The same for the window that holds `widget`.
bool isWideLayout(const QWidget *widget);
