#pragma once

#include <QString>

#include <stdexcept>

// A control-plane request was answered, but not with what the operation needed. The message is
// a snake_case error code or "HTTP <status>: <body>".
class ApiException final : public std::runtime_error
{
public:
    ApiException(const QString &message, int statusCode);

    QString message() const { return m_message; }
    int statusCode() const { return m_statusCode; }
    // "ApiException(<status>): <message>"
    QString toString() const;

private:
    QString m_message;
    int m_statusCode;
};
