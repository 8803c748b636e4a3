#pragma once

#include <stdexcept>
#include <string>

// The control plane answered a support request with a status other than 2xx and 401.
class SupportHttpError final : public std::runtime_error
{
public:
    explicit SupportHttpError(int statusCode)
        : std::runtime_error("http_" + std::to_string(statusCode))
        , m_statusCode(statusCode)
    {
    }
    int statusCode() const { return m_statusCode; }

private:
    int m_statusCode;
};
