#include "banners/banner_palette.h"

#include "banners/banner_surface.h"
#include "theme/contrast.h"
#include "theme/theme.h"

namespace {
// The fixed tints and inks of the meaning colours. On a dark surface the dark inks would not
// read, so there the same hue is taken light.
QColor successInk(const Theme &theme)
{
    return theme.isDark() ? argb(0xFF81C784) : argb(0xFF1B5E20);
}

// A brand's primary is often a bright tone that reads poorly as text on its own tint; there
// its hue is taken as far darker (or lighter, on a dark theme) as reading needs.
QColor infoTint(const Theme &theme)
{
    return withOpacity(theme.colors.primary, 0.10);
}

QColor infoInk(const Theme &theme)
{
    return Contrast::readable(Inks::primary(theme), bannerSurface(theme, infoTint(theme)));
}

QColor onErrorContainerInk(const Theme &theme)
{
    const ColorScheme &c = theme.colors;
    return c.onErrorContainer().isValid() ? c.onErrorContainer() : c.onError;
}
} // namespace

BannerPalette BannerPalette::forAnnouncement(const QString &style, const Theme &theme)
{
    if (style == u"success")
        return {withOpacity(argb(0xFF2E7D32), 0.14), successInk, QStringLiteral("celebration")};
    if (style == u"warning")
        return {withOpacity(argb(0xFFB8860B), 0.14), amberInk, QStringLiteral("warning")};
    return {infoTint(theme), infoInk, QStringLiteral("campaign")};
}

QColor BannerPalette::amberInk(const Theme &theme)
{
    return theme.isDark() ? argb(0xFFFFD54F) : argb(0xFF8A6D00);
}

BannerPalette BannerPalette::amber(const QString &icon, const Theme &theme)
{
    return {withOpacity(argb(0xFFB8860B), 0.14), amberInk, icon};
}

BannerPalette BannerPalette::lapsed(const Theme &theme)
{
    const ColorScheme &c = theme.colors;
    const QColor container = c.errorContainer().isValid() ? c.errorContainer() : c.error;
    return {withOpacity(container, 0.85), onErrorContainerInk, QStringLiteral("lock_clock")};
}

BannerPalette BannerPalette::update(const Theme &theme)
{
    return {withOpacity(theme.colors.tertiaryContainer(), 0.60), Inks::onSurface,
            QStringLiteral("system_update")};
}
