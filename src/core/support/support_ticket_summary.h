#pragma once

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// One of the user's tickets as listed.
struct SupportTicketSummary
{
    QString id;
    qint64 number = 0;
    QString subject;
    QString status = QStringLiteral("open"); // "open", "pending", "resolved", "closed" or as sent
    std::optional<QDateTime> updatedAt;

    // A text member ("id", "subject", "status", "channel", "category") of another kind raises
    // RecordFormatError.
    static SupportTicketSummary fromJson(const nlohmann::ordered_json &object);
};
