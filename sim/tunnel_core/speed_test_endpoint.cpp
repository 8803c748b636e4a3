/*
 * Runs one speed-test connection: it reads the 4-byte header, turns its second byte into a
 * duration and hands over to the echo, download or upload phase for the port. Reads wait in slices
 * of 50 ms, so the loops can check the stop flag and their deadline even when the client is
 * silent. The phases add to the caller's counters as they go, so totals move during a test.
 */
#include "speed_test_endpoint.h"

#include <array>
#include <chrono>
#include <thread>

using namespace SocketCompat;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kSliceMs = 50;

// Reads up to `size` bytes, waiting at most one slice; 0 on a quiet slice, -1 at the end.
long readSome(Socket s, char *data, std::size_t size)
{
    const int rc = pollOne(s, POLLIN, kSliceMs);
    if (rc < 0)
        return -1;
    if (rc == 0)
        return 0;
    const auto n = ::recv(s, data, static_cast<int>(size), 0);
    return n > 0 ? static_cast<long>(n) : -1;
}

bool readExact(Socket s, char *data, std::size_t size, const std::atomic<bool> &stopping)
{
    while (size > 0) {
        if (stopping.load())
            return false;
        const long n = readSome(s, data, size);
        if (n < 0)
            return false;
        // A quiet slice gives n = 0 and changes nothing, so there is no time limit here: the wait
        // ends with data, the end of the stream or a stop.
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void echo(Socket s, const std::atomic<bool> &stopping, SpeedTestEndpoint::Counters counters)
{
    std::array<char, 8> message{};
    while (readExact(s, message.data(), message.size(), stopping)) {
        *counters.up += message.size();
        if (!sendAll(s, message.data(), message.size()))
            return;
        *counters.down += message.size();
    }
}

void download(Socket s, Clock::duration length, const SpeedTestEndpoint::Settings &settings,
              const std::atomic<bool> &stopping, SpeedTestEndpoint::Counters counters)
{
    std::array<char, 16384> chunk{};
    for (std::size_t i = 0; i < chunk.size(); ++i)
        chunk[i] = static_cast<char>(i * 31 + 7);
    const auto start = Clock::now();
    std::uint64_t sent = 0;
    while (!stopping.load() && Clock::now() - start < length) {
        // Pace to the link rate: never ahead of what the elapsed time allows.
        const auto elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        // Dividing by msPerSecond scales the rate with the shortened second. At 25,000,000 bytes
        // per second, 10 ms allow 250,000 bytes with msPerSecond at 1000, and 12,500,000 with it
        // at 20. Whole chunks are sent, so sent can pass this value by less than one chunk.
        const auto allowed = static_cast<std::uint64_t>(
            elapsed * static_cast<double>(settings.downloadBytesPerSecond) * 1000.0 /
            settings.msPerSecond);
        if (sent >= allowed) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        if (!sendAll(s, chunk.data(), chunk.size()))
            return;
        sent += chunk.size();
        *counters.down += chunk.size();
    }
}

void upload(Socket s, Clock::duration length, const std::atomic<bool> &stopping,
            SpeedTestEndpoint::Counters counters)
{
    std::array<char, 65536> buffer{};
    const auto start = Clock::now();
    std::uint64_t received = 0;
    while (!stopping.load() && Clock::now() - start < length) {
        const long n = readSome(s, buffer.data(), buffer.size());
        if (n < 0)
            break;
        received += static_cast<std::uint64_t>(n);
        *counters.up += static_cast<std::uint64_t>(n);
    }
    std::array<char, 8> count{};
    // Highest byte first: 65536 becomes 00 00 00 00 00 01 00 00.
    for (int i = 0; i < 8; ++i)
        count[i] = static_cast<char>(received >> (56 - 8 * i));
    if (!sendAll(s, count.data(), count.size()))
        return;
    *counters.down += count.size();
    // Drain until the client closes, so its last writes do not reset the connection.
    while (!stopping.load() && readSome(s, buffer.data(), buffer.size()) >= 0) {
    }
}

} // namespace

void SpeedTestEndpoint::serve(Socket client, std::uint16_t port, const Settings &settings,
                              const std::atomic<bool> &stopping, Counters counters)
{
    std::array<char, 4> header{};
    if (!readExact(client, header.data(), header.size(), stopping))
        return;
    *counters.up += header.size();
    // The cast keeps bytes above 127 from turning negative. The result is held to 1 to 30, so 0
    // runs for one second and 200 for thirty.
    int seconds = static_cast<unsigned char>(header[1]);
    seconds = seconds < 1 ? 1 : (seconds > 30 ? 30 : seconds);
    const auto length = std::chrono::milliseconds(seconds * settings.msPerSecond);
    if (port == 3)
        echo(client, stopping, counters);
    else if (port == 1)
        download(client, length, settings, stopping, counters);
    else if (port == 2)
        upload(client, length, stopping, counters);
}
