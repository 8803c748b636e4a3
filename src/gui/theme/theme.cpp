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
    currentSlot() = std::make_unique<Theme>(theme);
}
