/*
 * Parses the two client messages of a SOCKS5 handshake into plain fields. Both readers are
 * stateless and start again from the first byte on each call, so the caller passes the whole
 * message so far, not just the new part. The length fields are part of the message itself, so the
 * total is worked out in stages, and a reader stops with missing set at the first stage it can't
 * finish.
 */
#include "socks5_handshake.h"

#include "loopback_address.h"

#include <string>

namespace {

constexpr unsigned char kVersion = 5;
constexpr unsigned char kNoAuthentication = 0;
constexpr unsigned char kConnect = 1;
constexpr unsigned char kIpv4 = 1;
constexpr unsigned char kDomainName = 3;

unsigned char byteAt(std::string_view bytes, std::size_t index)
{
    return static_cast<unsigned char>(bytes[index]);
}

} // namespace

Socks5Handshake::Greeting Socks5Handshake::readGreeting(std::string_view received)
{
    Greeting greeting;
    if (received.size() < 2) {
        greeting.missing = 2 - received.size();
        return greeting;
    }
    if (byteAt(received, 0) != kVersion)
        return greeting;
    // Byte 1 is the number of methods that follow: 05 02 00 02 has a total of 4, so with only 05
    // 02 received, missing is 2.
    const std::size_t total = 2 + byteAt(received, 1);
    if (received.size() < total) {
        greeting.missing = total - received.size();
        return greeting;
    }
    greeting.valid = true;
    greeting.offersNoAuthentication =
        received.substr(2, total - 2).find(static_cast<char>(kNoAuthentication)) !=
        std::string_view::npos;
    return greeting;
}

Socks5Handshake::Request Socks5Handshake::readRequest(std::string_view received)
{
    Request request;
    // On true the caller must return at once: missing is set, the verdict stays incomplete, and no
    // byte past the end is read.
    const auto needs = [&](std::size_t total) {
        if (received.size() >= total)
            return false;
        request.missing = total - received.size();
        return true;
    };
    if (needs(4))
        return request;
    if (byteAt(received, 0) != kVersion) {
        request.verdict = Verdict::invalid;
        return request;
    }
    const unsigned char command = byteAt(received, 1);
    const unsigned char type = byteAt(received, 3);
    std::size_t portAt = 0;
    if (type == kIpv4) {
        portAt = 8;
        if (needs(portAt))
            return request;
        for (std::size_t i = 4; i < 8; ++i)
            request.ipv4 = (request.ipv4 << 8) | byteAt(received, i);
    } else if (type == kDomainName) {
        if (needs(5))
            return request;
        // The name follows its length byte, then the port: localhost has 9 letters, so the port
        // starts at 14 and the message ends at 16.
        portAt = 5 + byteAt(received, 4);
        if (needs(portAt))
            return request;
        const std::string host(received.substr(5, portAt - 5));
        if (host == "localhost")
            request.ipv4 = 0x7F000001;
        else if (const auto ip = LoopbackAddress::parseIpv4(host))
            request.ipv4 = *ip;
    } else {
        request.verdict = Verdict::addressNotSupported;
        return request;
    }
    if (needs(portAt + 2))
        return request;
    request.port =
        static_cast<std::uint16_t>((byteAt(received, portAt) << 8) | byteAt(received, portAt + 1));
    request.verdict = command == kConnect ? Verdict::connect : Verdict::commandNotSupported;
    return request;
}
