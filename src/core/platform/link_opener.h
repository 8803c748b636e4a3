#pragma once

#include <QUrl>

// Hands an address to the program of the host that handles it (the web browser for https, the
// mail program for mailto). Callers go through openLink (util/link_rule.h), which decides what
// may be opened at all.
class LinkOpener
{
public:
    virtual ~LinkOpener() = default;

    // False when the host could not open it.
    virtual bool openExternal(const QUrl &url) = 0;
};
