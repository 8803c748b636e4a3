#pragma once

#include <QString>

#include <optional>

// The rule for a control-plane server address typed by hand: an absolute https address (http
// only to a loopback host), with no control or text-direction characters, which could make the
// address shown differ from the address used. "" passes: it means no server.
class ServerUrlRule final
{
public:
    enum class Problem
    {
        hiddenCharacters, // control, format (bidi, zero-width) or line-separator characters
        notHttps,         // no scheme, another scheme, or http to a host that is not loopback
        notAnAddress,     // an http(s) address without a host or that does not parse
    };

    // Why `url` (trimmed) cannot be the server address, or nothing when it can.
    static std::optional<Problem> check(const QString &url);
    // The problem in words, for logs and exceptions (not shown to users).
    static QString describe(Problem problem);
};
