#include "theme/theme.h"

#include "theme/tavrin_theme.h"

#include <memory>

namespace {
std::unique_ptr<Theme> &currentSlot()
{
    static std::unique_ptr<Theme> theme;
    return theme;
}
} // namespace

const Theme &Theme::current()
{
    auto &slot = currentSlot();
    if (!slot)
        slot = std::make_unique<Theme>(tavrinLightTheme(defaultAccent()));
    return *slot;
}

void Theme::setCurrent(const Theme &theme)
{
    // Assigned in place: a reference to current() taken earlier then reads the new theme.
    auto &slot = currentSlot();
    if (slot)
        *slot = theme;
    else
        slot = std::make_unique<Theme>(theme);
}
