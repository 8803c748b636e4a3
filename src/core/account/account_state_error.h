#pragma once

#include <QString>

#include <stdexcept>

// An account operation that cannot run in the holder's present state, such as
// "server_url_missing" when no server address is set. what() is the code.
class AccountStateError final : public std::runtime_error
{
public:
    explicit AccountStateError(const QString &code)
        : std::runtime_error(code.toStdString())
        , m_code(code)
    {
    }

    QString code() const { return m_code; }

private:
    QString m_code;
};
