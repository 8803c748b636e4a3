/*
 * Picks the content colour from the button's tone, reading the theme at each call; a tone not
 * listed gets primary.
 */
#include "widgets/text_button.h"

#include "theme/theme.h"

TextButton::TextButton(const QString &text, QWidget *parent)
    : KitButton(text, parent)
{
}

QColor TextButton::contentColor() const
{
    const ColorScheme &c = Theme::current().colors;
    return tone() == Tone::error       ? c.error
           : tone() == Tone::onSurface ? c.onSurface
           : tone() == Tone::muted     ? c.onSurfaceVariant
                                       : c.primary;
}
