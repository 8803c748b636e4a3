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
    // The native core's log file, which the log viewer shows: "logs/tavrin.log" in the
    // product's folder.
    static std::optional<QString> coreLogFile();
};
