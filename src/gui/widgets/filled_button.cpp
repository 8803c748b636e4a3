/*
 * Gives the button the content colour that matches its tone: onError for error, onPrimary
 * otherwise.
 */
#include "widgets/filled_button.h"

#include "theme/theme.h"

FilledButton::FilledButton(const QString &text, QWidget *parent)
    : KitButton(text, parent)
{
}

QColor FilledButton::contentColor() const
{
    const ColorScheme &c = Theme::current().colors;
    return tone() == Tone::error ? c.onError : c.onPrimary;
}
