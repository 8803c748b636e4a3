#include "support/support_type.h"

QString supportCategory(SupportType type)
{
    switch (type) {
    case SupportType::connection:
        return QStringLiteral("connection");
    case SupportType::billing:
        return QStringLiteral("billing");
    case SupportType::other:
        break;
    }
    return QStringLiteral("other");
}

QString supportSubjectPrefix(SupportType type)
{
    switch (type) {
    case SupportType::connection:
        return QStringLiteral("[Connection]");
    case SupportType::billing:
        return QStringLiteral("[Billing]");
    case SupportType::other:
        break;
    }
    return QStringLiteral("[Other]");
}
