#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A "host:port" text resolved without any name lookup. The stand-in reaches only loopback, so
// only IPv4 literals and "localhost" are understood.
struct LoopbackAddress
{
    std::string host;       // as written
    std::uint32_t ipv4 = 0; // host byte order
    std::uint16_t port = 0;

    bool isLoopback() const { return (ipv4 >> 24) == 127; }
    std::string text() const;

    // std::nullopt when the text is not "host:port" with a valid port (0 allowed if `allowZero`).
    // A host that is neither an IPv4 literal nor "localhost" gives ipv4 0 (never loopback).
    static std::optional<LoopbackAddress> parse(std::string_view hostPort, bool allowZero);
    static std::optional<std::uint32_t> parseIpv4(std::string_view host);
    static std::string ipv4Text(std::uint32_t ipv4);
};
