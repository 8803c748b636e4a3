#pragma once

#include <QString>

#include <optional>

// How the network settings read and write the DNS upstream (host:port).
struct DnsChoice final
{
    // The preset whose address is `upstream` exactly, -1 when none is.
    static int presetIndex(const QString &upstream);
    // What the card shows: the preset's short label, else the upstream without a trailing ":53"
    // port (a bare IPv6 address that happens to end in :53 stays whole).
    static QString label(const QString &upstream);
    // The upstream a typed custom entry stands for: the trimmed text, with ":53" added when it
    // names no port (any ":" counts, so an IPv6 address stays as typed); none when blank.
    static std::optional<QString> customUpstream(const QString &typed);
};
