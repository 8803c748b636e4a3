#pragma once

#include <QString>

#include <stdexcept>

// A stored or received record holds a value of the wrong type. what() is UTF-8.
class RecordFormatError final : public std::runtime_error
{
public:
    explicit RecordFormatError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
};
