#pragma once

#include "platform/user_folders.h"

#include <stdexcept>

// User folders at paths a test chooses; the Downloads question can be made to fail.
class FakeUserFolders final : public UserFolders
{
public:
    std::optional<QString> downloads() const override
    {
        if (failDownloads)
            throw std::runtime_error("known-folder lookup failed");
        return downloadsPath;
    }
    std::optional<QString> documents() const override { return documentsPath; }

    std::optional<QString> downloadsPath;
    std::optional<QString> documentsPath;
    bool failDownloads = false;
};
