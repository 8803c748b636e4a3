/*
 * Takes its content color from the theme's primary color, read at each call.
 */
#include "widgets/outlined_button.h"

#include "theme/theme.h"

OutlinedButton::OutlinedButton(const QString &text, QWidget *parent)
    : KitButton(text, parent)
{
}

QColor OutlinedButton::contentColor() const
{
    const ColorScheme &c = Theme::current().colors;
    return c.primary;
}
