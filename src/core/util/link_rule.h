#pragma once

#include <QFlags>
#include <QString>
#include <QUrl>

class LinkOpener;

// The schemes an address may have to be handed to the host. Addresses come from the control plane,
// the brand and announcements, so anything else (file, javascript, custom handlers) is refused.
enum class LinkScheme : unsigned
{
    https = 0x1,
    mailto = 0x2,
    tg = 0x4,
};
Q_DECLARE_FLAGS(LinkSchemes, LinkScheme)
Q_DECLARE_OPERATORS_FOR_FLAGS(LinkSchemes)

// Whether `url` may be opened: a valid address of one of `allowed`; https with a host, mailto
// with an address, tg with a target.
bool isOpenableLink(const QUrl &url, LinkSchemes allowed);

// Parses `text` strictly; an empty address when it does not parse or is not openable.
QUrl openableLink(const QString &text, LinkSchemes allowed);

// Opens `url` through `opener` when it is openable; a refused address is logged (without its
// query, which can carry a token) and gives false, as does a host that could not open it.
bool openLink(LinkOpener &opener, const QUrl &url, LinkSchemes allowed = LinkScheme::https);
