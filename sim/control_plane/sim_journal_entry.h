#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

// One request as recorded by the simulator's journal.
struct SimJournalEntry
{
    QByteArray method;
    QString path;    // relative to the listener's API root, e.g. "/v1/me"
    QString rawPath; // as sent, e.g. "/api/v1/me"
    QString query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int listener = 0;
    int status = 0; // 0 when no answer was sent (fault)
    QDateTime at;

    QByteArray header(const QByteArray &name) const
    {
        for (const auto &h : headers) {
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return h.second;
        }
        return {};
    }
};
