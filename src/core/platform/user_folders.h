#pragma once

#include <QString>

#include <memory>
#include <optional>

// The user's own folders that files saved at the user's request go to. A query gives nothing when
// the host has no such folder and may throw when the question itself fails.
class UserFolders
{
public:
    virtual ~UserFolders() = default;

    virtual std::optional<QString> downloads() const = 0;
    virtual std::optional<QString> documents() const = 0;

    // The host's folders (the known-folder paths on Windows, the XDG user directories on Linux).
    static std::unique_ptr<UserFolders> createSystem();
};
