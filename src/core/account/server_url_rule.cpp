/*
 * Checks an address in a fixed order and reports the first problem found: hidden characters, then
 * the scheme, then validity and host, and last the loopback condition for http. The order shapes
 * the answer: "example" has no scheme and is notHttps, not notAnAddress.
 */
#include "account/server_url_rule.h"

#include <QHostAddress>
#include <QUrl>

namespace {
bool isLoopbackHost(const QString &host)
{
    if (host.compare(u"localhost", Qt::CaseInsensitive) == 0)
        return true;
    // No name lookup takes place: a host name other than localhost does not parse as an IP
    // literal, leaves the address null and is refused.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool isHidden(QChar c)
{
    switch (c.category()) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}
} // namespace

std::optional<ServerUrlRule::Problem> ServerUrlRule::check(const QString &url)
{
    const QString trimmed = url.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Runs after trimming, so a newline pasted at the end does no harm, while one inside the text
    // is reported. Plain spaces are not in these categories and are left to the strict parse.
    for (QChar c : trimmed) {
        if (isHidden(c))
            return Problem::hiddenCharacters;
    }
    const QUrl parsed(trimmed, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    if (scheme != u"https" && scheme != u"http")
        return Problem::notHttps;
    if (!parsed.isValid() || parsed.host().isEmpty())
        return Problem::notAnAddress;
    if (scheme == u"http" && !isLoopbackHost(parsed.host()))
        return Problem::notHttps;
    return std::nullopt;
}

QString ServerUrlRule::describe(Problem problem)
{
    switch (problem) {
    case Problem::hiddenCharacters:
        return QStringLiteral("the server address holds control or text-direction characters");
    case Problem::notHttps:
        return QStringLiteral("the server address must start with https://");
    case Problem::notAnAddress:
        return QStringLiteral("the server address must be an absolute https:// address");
    }
    return {};
}
