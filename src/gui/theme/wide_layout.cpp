/*
 * Tests width and shorter side separately: 700 x 900 fails the first, 900 x 500 the second.
 */
#include "theme/wide_layout.h"

#include <QWidget>

#include <algorithm>

bool isWideLayout(const QSize &windowSize)
{
    return windowSize.width() >= 720 && std::min(windowSize.width(), windowSize.height()) >= 600;
}

bool isWideLayout(const QWidget *widget)
{
    if (!widget)
        return false;
    return isWideLayout(widget->window()->size());
}
