#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Reads the two client messages of a SOCKS5 handshake from the bytes received so far, without
// any I/O. While a message is incomplete the answer says how many more bytes to read; a reader
// receives exactly that many and asks again, so nothing beyond the message is ever read.
class Socks5Handshake final
{
public:
    // The method greeting: version 5, a method count, the methods.
    struct Greeting
    {
        std::size_t missing = 0; // bytes still to read; 0 when decided
        bool valid = false;      // version 5
        bool offersNoAuthentication = false;
    };

    enum class Verdict
    {
        incomplete,          // read `missing` more bytes
        invalid,             // not version 5: close without a reply
        addressNotSupported, // neither IPv4 nor a domain name
        commandNotSupported, // a complete request for anything but CONNECT
        connect,             // CONNECT to `ipv4`:`port`
    };

    // The request: version 5, command, reserved byte, address type, address, port.
    struct Request
    {
        Verdict verdict = Verdict::incomplete;
        std::size_t missing = 0;
        // A domain name resolves only when loopback by definition ("localhost" or an IPv4
        // literal); any other name gives 0, which is never loopback.
        std::uint32_t ipv4 = 0; // host byte order
        std::uint16_t port = 0;
    };

    static Greeting readGreeting(std::string_view received);
    static Request readRequest(std::string_view received);
};
