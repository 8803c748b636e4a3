#pragma once

#include <QString>

// The kind of problem a ticket is about.
enum class SupportType
{
    connection,
    billing,
    other
};

// The category sent with a ticket: "connection", "billing" or "other".
QString supportCategory(SupportType type);
// The subject prefix: "[Connection]", "[Billing]" or "[Other]".
QString supportSubjectPrefix(SupportType type);
