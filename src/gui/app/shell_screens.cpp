#include "app/shell_screens.h"

ShellScreens ShellScreens::standard()
{
    return {};
}
