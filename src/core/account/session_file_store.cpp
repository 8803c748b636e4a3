/*
 * Reads tokens from a JSON file and can delete that file. The path is fixed at construction; an
 * empty one means no app-data folder was found and turns both read() and remove() into no-ops.
 */
#include "account/session_file_store.h"

#include "platform/app_data_folder.h"

#include <QDir>
#include <QFile>

#include <nlohmann/json.hpp>

namespace {
QString defaultPath()
{
    const auto folder = AppDataFolder::productFolder();
    if (!folder)
        return {};
    // Merely constructing a store with the default path therefore creates the folder, even if no
    // session file is ever found.
    QDir().mkpath(*folder);
    return *folder + QStringLiteral("/session.json");
}

std::optional<QString> textMember(const nlohmann::json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}
} // namespace

SessionFileStore::SessionFileStore()
    : m_path(defaultPath())
{
}

SessionFileStore::SessionFileStore(QString path)
    : m_path(std::move(path))
{
}

std::optional<SessionFileStore::Stored> SessionFileStore::read() const
{
    if (m_path.isEmpty())
        return std::nullopt;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = file.readAll();
    // The last argument turns exceptions off, so malformed text yields a discarded value that the
    // next test catches.
    const auto doc = nlohmann::json::parse(text.cbegin(), text.cend(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object())
        return std::nullopt;
    const auto access = textMember(doc, "access");
    const auto refresh = textMember(doc, "refresh");
    if (!access || !refresh)
        return std::nullopt;
    Stored stored{*access, *refresh, std::nullopt};
    if (const auto expires = textMember(doc, "expires")) {
        const QDateTime at = QDateTime::fromString(*expires, Qt::ISODateWithMs);
        // An unreadable expiry is dropped without giving up the session: the tokens are still
        // returned, with `expires` empty.
        if (at.isValid())
            stored.expires = at;
    }
    return stored;
}

void SessionFileStore::remove() const
{
    if (!m_path.isEmpty() && QFile::exists(m_path))
        QFile::remove(m_path);
}
