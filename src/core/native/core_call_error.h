#pragma once

#include <QString>

#include <stdexcept>

// A call into the native core failed itself: library or export missing, NULL or malformed result.
// what() is UTF-8.
class CoreCallError final : public std::runtime_error
{
public:
    explicit CoreCallError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
    QString text() const { return QString::fromUtf8(what()); }
};
