/*
 * Looks up the user's folders through QStandardPaths on each call, keeping no copy and not
 * checking that the folder exists.
 */
#include "platform/user_folders.h"

#include <QStandardPaths>

namespace {
std::optional<QString> folder(QStandardPaths::StandardLocation location)
{
    const QString path = QStandardPaths::writableLocation(location);
    // Qt answers with an empty string when it cannot determine the location; callers get nothing
    // instead of an unusable path.
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

class SystemUserFolders final : public UserFolders
{
public:
    std::optional<QString> downloads() const override
    {
        return folder(QStandardPaths::DownloadLocation);
    }
    std::optional<QString> documents() const override
    {
        return folder(QStandardPaths::DocumentsLocation);
    }
};
} // namespace

std::unique_ptr<UserFolders> UserFolders::createSystem()
{
    return std::make_unique<SystemUserFolders>();
}
