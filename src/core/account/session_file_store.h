#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// The session file that older installations kept ("session.json" in the app-data folder). It is
// only read, to take an existing session over, and deleted.
class SessionFileStore final
{
public:
    struct Stored
    {
        QString access;
        QString refresh;
        std::optional<QDateTime> expires;
    };

    // The file in the product's app-data folder.
    SessionFileStore();
    explicit SessionFileStore(QString path);

    const QString &path() const { return m_path; }

    // Both tokens when the file exists and holds them as strings; nothing on any error.
    std::optional<Stored> read() const;
    // Removes the file when it exists; errors are ignored.
    void remove() const;

private:
    QString m_path;
};
