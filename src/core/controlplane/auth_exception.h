#pragma once

#include <QString>

#include <stdexcept>

// A sign-in or token failure that a sign-in screen shows as a reason.
class AuthException final : public std::runtime_error
{
public:
    AuthException(const QString &code, int status);

    QString code() const { return m_code; }
    int status() const { return m_status; }
    // "AuthException(<code>, <status>)"
    QString toString() const;

private:
    QString m_code;
    int m_status;
};
