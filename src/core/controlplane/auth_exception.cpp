/*
 * Formats code and status the same way for what() and toString(): code "stream_unauthorized" with
 * status 401 reads "AuthException(stream_unauthorized, 401)".
 */
#include "controlplane/auth_exception.h"

namespace {
QString textOf(const QString &code, int status)
{
    return QStringLiteral("AuthException(") + code + QStringLiteral(", ") +
           QString::number(status) + u')';
}
} // namespace

AuthException::AuthException(const QString &code, int status)
    : std::runtime_error(textOf(code, status).toStdString())
    , m_code(code)
    , m_status(status)
{
}

QString AuthException::toString() const
{
    return textOf(m_code, m_status);
}
