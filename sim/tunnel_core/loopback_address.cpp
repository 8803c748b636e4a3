/*
 * Turns "host:port" text into a numeric IPv4 address and port, and back, without touching the
 * network. parse() splits off and checks the port, then leaves the host to parseIpv4() unless it
 * is "localhost". A host it cannot resolve is not an error at this level, so callers must test
 * isLoopback() before connecting.
 */
#include "loopback_address.h"

#include <charconv>

std::string LoopbackAddress::text() const
{
    return ipv4Text(ipv4) + ":" + std::to_string(port);
}

std::optional<std::uint32_t> LoopbackAddress::parseIpv4(std::string_view host)
{
    std::uint32_t value = 0;
    int parts = 0;
    std::size_t pos = 0;
    while (parts < 4) {
        const auto end = host.find('.', pos);
        const auto part = host.substr(pos, end == std::string_view::npos ? host.npos : end - pos);
        // At most three digits, read as decimal even with leading zeros: "010" is 10.
        if (part.empty() || part.size() > 3)
            return std::nullopt;
        unsigned int octet = 0;
        const auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), octet);
        if (ec != std::errc() || ptr != part.data() + part.size() || octet > 255)
            return std::nullopt;
        // The first part ends up in the top byte: 127, 0, 0, 1 gives 0x7F000001.
        value = (value << 8) | octet;
        ++parts;
        if (end == std::string_view::npos)
            break;
        pos = end + 1;
    }
    if (parts != 4 || host.find('.', pos) != std::string_view::npos)
        return std::nullopt;
    return value;
}

std::string LoopbackAddress::ipv4Text(std::uint32_t ipv4)
{
    return std::to_string(ipv4 >> 24) + "." + std::to_string((ipv4 >> 16) & 255) + "." +
           std::to_string((ipv4 >> 8) & 255) + "." + std::to_string(ipv4 & 255);
}

std::optional<LoopbackAddress> LoopbackAddress::parse(std::string_view hostPort, bool allowZero)
{
    const auto colon = hostPort.rfind(':');
    if (colon == std::string_view::npos || colon == 0)
        return std::nullopt;
    const auto host = hostPort.substr(0, colon);
    const auto portText = hostPort.substr(colon + 1);
    unsigned int port = 0;
    const auto [ptr, ec] =
        std::from_chars(portText.data(), portText.data() + portText.size(), port);
    // The port is parsed into a wider type first, so 70000 is refused instead of wrapping to 4464.
    if (portText.empty() || ec != std::errc() || ptr != portText.data() + portText.size() ||
        port > 65535 || (port == 0 && !allowZero))
        return std::nullopt;
    LoopbackAddress address;
    address.host = std::string(host);
    address.port = static_cast<std::uint16_t>(port);
    if (host == "localhost")
        address.ipv4 = 0x7F000001;
    else if (const auto ip = parseIpv4(host))
        address.ipv4 = *ip;
    return address;
}
