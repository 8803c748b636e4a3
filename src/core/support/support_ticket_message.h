#pragma once

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// One message of a ticket's conversation.
struct SupportTicketMessage
{
    QString authorType = QStringLiteral("operator");
    QString body;
    std::optional<QDateTime> createdAt;

    bool isUser() const { return authorType == u"user"; }
    bool isSystem() const { return authorType == u"system"; }

    // "id" (not kept), "author_type" and "body" of another kind than text raise
    // RecordFormatError.
    static SupportTicketMessage fromJson(const nlohmann::ordered_json &object);
};
