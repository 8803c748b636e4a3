#pragma once

#include <QString>

#include <optional>

// The user's local application-data folder (LOCALAPPDATA on Windows, the XDG data home on Linux)
// and the product's folder inside it. Read from the environment on every call.
class AppDataFolder
{
public:
    static std::optional<QString> root();
    // root() followed by "/tavrin".
    static std::optional<QString> productFolder();
};
