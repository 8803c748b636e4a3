#pragma once

// The user's theme choice: follow the host, or always light, or always dark.
enum class ThemeMode
{
    system,
    light,
    dark
};
