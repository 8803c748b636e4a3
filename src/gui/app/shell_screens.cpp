#include "app/shell_screens.h"

#include "screens/connect/connect_screen.h"
#include "widgets/logo_mark.h"

namespace {
// The logo tile beside the product's name at the head of the navigation rail.
constexpr qreal kRailLogoSize = 32;
} // namespace

ShellScreens ShellScreens::standard()
{
    ShellScreens screens;
    screens.connect = [](AppScope &scope, std::function<void()> openRoutes) -> QWidget * {
        return new ConnectScreen(scope, std::move(openRoutes));
    };
    screens.logoMark = []() -> QWidget * {
        return new LogoMark(kRailLogoSize);
    };
    return screens;
}
