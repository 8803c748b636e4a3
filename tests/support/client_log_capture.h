#pragma once

#include "system/client_log.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

// Points the client log at a temporary app-data folder for the life of the object and reads
// back the messages written since the last clear().
class ClientLogCapture final
{
public:
    ClientLogCapture()
    {
        m_previous = qgetenv("XDG_DATA_HOME");
        m_hadPrevious = qEnvironmentVariableIsSet("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", m_dir.path().toUtf8());
    }
    ~ClientLogCapture()
    {
        ClientLog::flush();
        if (m_hadPrevious)
            qputenv("XDG_DATA_HOME", m_previous);
        else
            qunsetenv("XDG_DATA_HOME");
    }
    Q_DISABLE_COPY_MOVE(ClientLogCapture)

    // The messages without their time stamps, in order.
    QStringList lines() const
    {
        ClientLog::flush();
        QStringList out;
        const auto path = clientLogPath();
        if (!path)
            return out;
        QFile file(*path);
        if (!file.open(QIODevice::ReadOnly))
            return out;
        for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
            const qsizetype blank = line.indexOf(u' ');
            if (blank > 0)
                out.append(line.mid(blank + 1));
        }
        return out;
    }
    bool contains(const QString &message) const { return lines().contains(message); }
    int count(const QString &message) const { return int(lines().count(message)); }
    // Lines that start with `prefix`.
    QStringList matching(const QString &prefix) const
    {
        QStringList out;
        for (const QString &line : lines()) {
            if (line.startsWith(prefix))
                out.append(line);
        }
        return out;
    }
    void clear()
    {
        ClientLog::flush();
        if (const auto path = clientLogPath())
            QFile::remove(*path);
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
    bool m_hadPrevious = false;
};
