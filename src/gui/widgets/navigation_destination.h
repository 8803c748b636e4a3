#pragma once

#include <QString>

// One destination of the navigation bar and rail: its icons (outlined / filled when selected),
// its label and the objectName of its button.
struct NavigationDestination
{
    QString icon;
    QString selectedIcon;
    QString label;
    QString objectName;
};
