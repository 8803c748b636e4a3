/*
 * Parses a tavrin link into a configuration. The URL must be valid and carry the right scheme
 * before any field is read; query items then override the creator's defaults. The credentials come
 * from the raw text instead of the parsed URL, so their percent escapes stay as written.
 */
#include "tunnel/tunnel_link.h"

#include <QUrl>
#include <QUrlQuery>

namespace {
// The user-info exactly as written: the part of the authority before its last "@".
QString rawUserInfo(const QString &text)
{
    const qsizetype start = text.indexOf(u"://");
    if (start < 0)
        return {};
    const qsizetype from = start + 3;
    qsizetype end = text.size();
    // The authority ends at the first of these, which keeps an "@" in the path or query from being
    // taken for the separator.
    for (const QChar stop : {u'/', u'?', u'#'}) {
        const qsizetype at = text.indexOf(stop, from);
        if (at >= 0 && at < end)
            end = at;
    }
    const qsizetype at = text.lastIndexOf(u'@', end - 1);
    if (at < from)
        return {};
    return text.mid(from, at - from);
}
} // namespace

TunnelLinkRead TunnelLink::read(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return {TunnelLinkRead::Outcome::unreadable, std::nullopt, url.errorString()};
    if (url.scheme().compare(u"tavrin", Qt::CaseInsensitive) != 0)
        return {TunnelLinkRead::Outcome::otherScheme, std::nullopt, {}};

    const QUrlQuery query(url);
    auto param = [&query](const QString &key, const QString &absent) {
        // An item that is present but empty still replaces the default.
        return query.hasQueryItem(key) ? query.queryItemValue(key, QUrl::FullyDecoded) : absent;
    };
    TunnelConfig::Fields fields;
    const int port = url.port(0);
    // Port 0 marks a link without a port, which gets 443.
    fields.server = url.host() + u':' + QString::number(port == 0 ? 443 : port);
    const QString userInfo = rawUserInfo(text);
    const qsizetype first = userInfo.indexOf(u':');
    fields.userId = first < 0 ? userInfo : userInfo.left(first);
    // The psk follows the last colon and the user id precedes the first: a:b:c gives a and c.
    fields.psk = first < 0 ? QString() : userInfo.mid(userInfo.lastIndexOf(u':') + 1);
    fields.transport = param(QStringLiteral("tr"), fields.transport);
    fields.sni = param(QStringLiteral("sni"), fields.sni);
    fields.fingerprint = param(QStringLiteral("fp"), fields.fingerprint);
    fields.trafficProfile = param(QStringLiteral("tp"), fields.trafficProfile);
    fields.dnsUpstream = param(QStringLiteral("dns"), fields.dnsUpstream);
    return {TunnelLinkRead::Outcome::config, TunnelConfig(std::move(fields)), {}};
}
