/*
 * Each function reads its colour from the theme passed in, so a stored pointer follows a theme
 * change when called again.
 */
#include "widgets/ink.h"

#include "theme/theme.h"

namespace Inks {

QColor onSurface(const Theme &theme)
{
    return theme.colors.onSurface;
}

QColor muted(const Theme &theme)
{
    return theme.muted();
}

QColor primary(const Theme &theme)
{
    return theme.colors.primary;
}

QColor onPrimary(const Theme &theme)
{
    return theme.colors.onPrimary;
}

QColor error(const Theme &theme)
{
    return theme.colors.error;
}

// The unused parameter keeps the Ink signature.
QColor warningStrong(const Theme &)
{
    return Theme::warningStrong();
}

} // namespace Inks
