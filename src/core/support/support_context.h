#pragma once

#include <QList>
#include <QPair>
#include <QString>

// The diagnostic context of a new ticket, filled by the support form when it submits.
struct SupportContext
{
    using Entries = QList<QPair<QString, QString>>;

    QString appVersion;
    QString platform; // the map always says "windows" (or "linux"), whatever this holds
    QString tunnelState;
    QString activeServer;
    QString activeStrategy;
    QString transport;
    QString email;
    QString plan;

    // Keys in a fixed order, each only when its text is not empty; "platform" always.
    Entries toMap() const;
    // Without what identifies the account (e-mail and plan), for an anonymous ticket.
    SupportContext withoutAccount() const;
};
