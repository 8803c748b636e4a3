#pragma once

#include "socket_compat.h"

#include <atomic>
#include <cstdint>

// The benchmarking endpoint at 198.18.0.1, served inside the relay so that a speed test through
// the tunnel measures something real without leaving the machine. Every connection starts with
// a 4-byte mode header whose second byte is the duration in seconds. Port 3 echoes 8-byte
// messages, port 1 sends data for the duration and closes, port 2 reads for the duration and then
// answers with the byte count as a 64-bit big-endian integer.
class SpeedTestEndpoint final
{
public:
    static constexpr std::uint32_t kAddress = 0xC6120001; // 198.18.0.1

    struct Settings
    {
        int msPerSecond = 1000; // lets tests run a "second" of the header faster
        std::uint64_t downloadBytesPerSecond = 25'000'000; // a 200 Mbit/s link
    };

    struct Counters
    {
        std::atomic<std::uint64_t> *up = nullptr;   // bytes from the client
        std::atomic<std::uint64_t> *down = nullptr; // bytes to the client
    };

    static bool servesPort(std::uint16_t port) { return port >= 1 && port <= 3; }
    // Runs one connection to its end; returns when the client closes, the phase ends or
    // `stopping` is set.
    static void serve(SocketCompat::Socket client, std::uint16_t port, const Settings &settings,
                      const std::atomic<bool> &stopping, Counters counters);
};
