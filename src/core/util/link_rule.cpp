/*
 * Decides whether an address may be handed to the host for opening. Both the strict parser and the
 * opener go through isOpenableLink, so the rules on schemes and characters live in one place, and
 * a scheme it does not handle is refused whatever flags are passed.
 */
#include "util/link_rule.h"

#include "platform/link_opener.h"
#include "system/client_log.h"

namespace {

bool hasControlCharacters(const QString &text)
{
    for (const QChar c : text) {
        // Format characters include the right-to-left override U+202E, which is invisible but
        // reorders the text around it.
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return true;
    }
    return false;
}

} // namespace

bool isOpenableLink(const QUrl &url, LinkSchemes allowed)
{
    if (!url.isValid() || url.isRelative())
        return false;
    // The decoded form: percent-encoded control or direction characters spoof what is shown.
    for (const QString &part : {url.host(QUrl::FullyDecoded), url.path(QUrl::FullyDecoded),
                                url.query(QUrl::FullyDecoded), url.fragment(QUrl::FullyDecoded)}) {
        if (hasControlCharacters(part))
            return false;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https")
        return allowed.testFlag(LinkScheme::https) && !url.host().isEmpty();
    if (scheme == u"mailto")
        return allowed.testFlag(LinkScheme::mailto) && url.path().contains(u'@');
    if (scheme == u"tg")
        return allowed.testFlag(LinkScheme::tg) && !(url.host().isEmpty() && url.path().isEmpty());
    return false;
}

QUrl openableLink(const QString &text, LinkSchemes allowed)
{
    // Strict mode makes a malformed address invalid, where the tolerant default would try to
    // repair it.
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    return isOpenableLink(url, allowed) ? url : QUrl();
}

bool openLink(LinkOpener &opener, const QUrl &url, LinkSchemes allowed)
{
    if (!isOpenableLink(url, allowed)) {
        // The fragment and user info are dropped as well, since they can hold credentials.
        clientLog(QStringLiteral("[links] refused to open ") +
                  url.toString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo));
        return false;
    }
    return opener.openExternal(url);
}
