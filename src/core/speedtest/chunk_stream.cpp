/*
 * Forwards a connection's bytes as chunk signals until close() shuts the stream; fail() reports
 * without closing.
 */
#include "speedtest/chunk_stream.h"

void ChunkStream::add(const QByteArray &data)
{
    if (m_open)
        emit chunk(data);
}

void ChunkStream::close()
{
    if (!m_open)
        return;
    m_open = false;
    emit ended();
}

void ChunkStream::fail(const QString &error)
{
    if (m_open)
        emit failed(error);
}
