/*
 * Formats status and message into one text and uses it both for what() and for toString(), so that
 * the two read alike.
 */
#include "controlplane/api_exception.h"

namespace {
QString textOf(const QString &message, int status)
{
    return QStringLiteral("ApiException(") + QString::number(status) + QStringLiteral("): ") +
           message;
}
} // namespace

ApiException::ApiException(const QString &message, int statusCode)
    : std::runtime_error(textOf(message, statusCode).toStdString())
    , m_message(message)
    , m_statusCode(statusCode)
{
}

QString ApiException::toString() const
{
    return textOf(m_message, m_statusCode);
}
