#pragma once

#include "loopback_address.h"
#include "socket_compat.h"
#include "speed_test_endpoint.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// A SOCKS5 listener on loopback (no authentication, CONNECT only, IPv4 or domain targets) that
// relays bytes to loopback targets and counts them. The speed-test address is served in-process;
// anything else that is not loopback is refused, so the stand-in never reaches beyond this
// machine.
class SocksRelay final
{
public:
    struct Counters
    {
        std::uint64_t bytesUp = 0;   // client to target
        std::uint64_t bytesDown = 0; // target to client
        std::uint64_t activeStreams = 0;
        std::uint64_t connectionCount = 0;
    };

    // Binds and listens; on failure returns nullptr and sets `error`.
    static std::unique_ptr<SocksRelay> open(const LoopbackAddress &listen, std::string &error);
    ~SocksRelay();
    SocksRelay(const SocksRelay &) = delete;
    SocksRelay &operator=(const SocksRelay &) = delete;

    // The bound address, with the real port when 0 was asked for.
    std::string address() const { return m_address; }
    Counters counters() const;
    void setSpeedTestSettings(const SpeedTestEndpoint::Settings &settings);
    // Stops accepting, cuts every stream and joins the threads. Safe to call more than once.
    void close();

private:
    struct Session
    {
        std::thread thread;
        SocketCompat::Socket client = SocketCompat::kInvalid;
        SocketCompat::Socket upstream = SocketCompat::kInvalid;
        std::atomic<bool> done{false};
        std::uint16_t speedTestPort = 0; // non-zero: served by the speed-test endpoint
    };

    SocksRelay() = default;
    void acceptLoop();
    // A connection to our own listener, so that the accept loop sees the stop at once.
    SocketCompat::Socket wakeAcceptLoop() const;
    void serve(Session *session);
    bool handshake(Session *session);
    void pump(Session *session);
    void reapFinished();
    void setUpstream(Session *session, SocketCompat::Socket s);

    SocketCompat::Socket m_listener = SocketCompat::kInvalid;
    sockaddr_in m_bound{};
    std::string m_address;
    std::thread m_acceptThread;
    std::atomic<bool> m_stopping{false};
    std::atomic<std::uint64_t> m_bytesUp{0};
    std::atomic<std::uint64_t> m_bytesDown{0};
    std::atomic<std::uint64_t> m_active{0};
    std::atomic<std::uint64_t> m_connections{0};
    mutable std::mutex m_sessionsMutex; // guards m_sessions and the sessions' sockets
    std::list<std::unique_ptr<Session>> m_sessions;
    std::mutex m_closeMutex;
    mutable std::mutex m_settingsMutex;
    SpeedTestEndpoint::Settings m_speedTest;
};
