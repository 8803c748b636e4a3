// A SOCKS5 client's first bytes, read the way the stand-in's relay reads them: the greeting, then
// the request, each exactly as long as it says. The reader must never ask past what it needs.
#include "socks5_handshake.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

namespace {

// Feeds `stream` to `read` as a socket would: only the bytes asked for. Returns the decided
// step and how much of the stream it took, or nothing when the stream ends first.
template<typename Step, typename Read>
std::optional<Step> receive(std::string_view stream, std::size_t &taken, Read read)
{
    // Each read sees a buffer of exactly the bytes received, so a look past them is caught.
    const auto readReceived = [&](std::size_t length) {
        const std::string_view part = stream.substr(taken, length);
        const std::vector<char> received(part.begin(), part.end());
        return read(std::string_view(received.data(), received.size()));
    };
    std::size_t length = 0;
    Step step = readReceived(length);
    while (step.missing > 0) {
        // A message never needs more than a 255-byte field plus its fixed part.
        if (step.missing > 262)
            std::abort();
        if (taken + length + step.missing > stream.size())
            return std::nullopt;
        length += step.missing;
        step = readReceived(length);
    }
    taken += length;
    return step;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view stream(reinterpret_cast<const char *>(data), size);
    std::size_t taken = 0;
    const auto greeting =
        receive<Socks5Handshake::Greeting>(stream, taken, &Socks5Handshake::readGreeting);
    if (!greeting || !greeting->valid || !greeting->offersNoAuthentication)
        return 0;
    const auto request =
        receive<Socks5Handshake::Request>(stream, taken, &Socks5Handshake::readRequest);
    if (request && request->verdict == Socks5Handshake::Verdict::incomplete)
        std::abort();
    return 0;
}
