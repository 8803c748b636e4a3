#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// The rest of a test connection's bytes after its reader handed them over: chunks as they come,
// then either the end or an error.
class ChunkStream final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChunkStream)

public:
    explicit ChunkStream(QObject *parent = nullptr)
        : QObject(parent)
    {
    }

    bool isOpen() const { return m_open; }
    void add(const QByteArray &data);
    void close();
    void fail(const QString &error);

signals:
    void chunk(const QByteArray &data);
    void ended();
    void failed(const QString &error);

private:
    bool m_open = true;
};
