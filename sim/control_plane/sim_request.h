#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrlQuery>

// One HTTP request as the simulator received it. `path` is relative to the API root of the
// listener (the primary's "/api" prefix is already removed); `rawPath` is what the client sent.
struct SimRequest
{
    QByteArray method;
    QString rawPath;
    QString path;
    QString query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int listener = 0;
    QString peerAddress;

    // The first header of that name (case-insensitive), empty when absent.
    QByteArray header(const QByteArray &name) const
    {
        for (const auto &h : headers) {
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return h.second;
        }
        return {};
    }

    // Query values are form-encoded: "+" is a blank, a literal plus arrives as "%2B".
    QString queryItem(const QString &key) const
    {
        QString spaced = query;
        spaced.replace(QLatin1Char('+'), QStringLiteral("%20"));
        return QUrlQuery(spaced).queryItemValue(key, QUrl::FullyDecoded);
    }
};
