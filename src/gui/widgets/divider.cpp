/*
 * Paints a line one pixel thick, fixing one dimension and leaving the other to the layout.
 */
#include "widgets/divider.h"

#include "theme/theme.h"

#include <QPainter>

Divider::Divider(Qt::Orientation orientation, QWidget *parent)
    : QWidget(parent)
{
    if (orientation == Qt::Horizontal)
        setFixedHeight(1);
    else
        setFixedWidth(1);
}

void Divider::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Theme::current().divider);
}
