#pragma once

#include "tunnel/tunnel_config.h"

#include <QString>

#include <optional>

// What reading a scanned tunnel link gave: a configuration, a link of another scheme, or a text
// that is not a link at all (with the reason).
struct TunnelLinkRead
{
    enum class Outcome
    {
        config,
        otherScheme,
        unreadable
    };

    Outcome outcome = Outcome::unreadable;
    std::optional<TunnelConfig> config;
    QString error;
};

// The tunnel link form "tavrin://<user id>:<pre-shared key>@host[:port][?tr=&sni=&fp=&tp=&dns=]".
class TunnelLink final
{
public:
    TunnelLink() = delete;

    static TunnelLinkRead read(const QString &text);
};
