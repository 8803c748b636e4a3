/*
 * Accepts SOCKS5 clients on one thread and runs each of them on a thread of its own, which does
 * the handshake and then either serves the speed test or copies bytes to and from a loopback
 * target. The accept thread adds sessions to the list and reaps finished ones, while a session
 * thread closes its own sockets and marks itself done. Shutdown depends on order: the stop flag is
 * set first, then the accept thread is joined, then the sockets are shut down, and last the
 * session threads are joined. The session mutex keeps a socket from being closed by one thread
 * while another shuts it down.
 */
#include "socks_relay.h"

#include "socks5_handshake.h"
#include "tcp_connect.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

using namespace SocketCompat;

namespace {

constexpr int kHandshakeTimeoutMs = 5000;
constexpr int kConnectTimeoutMs = 5000;
constexpr int kPollSliceMs = 50;
// The accept loop sleeps until a client comes; close() wakes it with a connection of its own.
// The limit only bounds a close whose wake-up connection could not be made.
constexpr int kAcceptWaitMs = 1000;

enum Reply : unsigned char
{
    kSucceeded = 0x00,
    kGeneralFailure = 0x01,
    kNotAllowed = 0x02,
    kHostUnreachable = 0x04,
    kRefused = 0x05,
    kTtlExpired = 0x06,
    kCommandNotSupported = 0x07,
    kAddressNotSupported = 0x08,
};

// Reads exactly `size` bytes within the handshake time limit.
bool recvExact(Socket s, char *data, std::size_t size, const std::atomic<bool> &stopping)
{
    // Counts quiet poll slices only, so a call gives up after 100 slices of 50 ms without data.
    // The short slices also let a stop be noticed within about 50 ms.
    int waited = 0;
    while (size > 0) {
        if (stopping.load() || waited >= kHandshakeTimeoutMs)
            return false;
        const int rc = pollOne(s, POLLIN, kPollSliceMs);
        if (rc < 0)
            return false;
        if (rc == 0) {
            waited += kPollSliceMs;
            continue;
        }
        const auto n = ::recv(s, data, static_cast<int>(size), 0);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool sendReply(Socket s, unsigned char code, std::uint32_t ipv4 = 0, std::uint16_t port = 0)
{
    const std::array<char, 10> reply{5,
                                     static_cast<char>(code),
                                     0,
                                     1,
                                     static_cast<char>(ipv4 >> 24),
                                     static_cast<char>(ipv4 >> 16),
                                     static_cast<char>(ipv4 >> 8),
                                     static_cast<char>(ipv4),
                                     static_cast<char>(port >> 8),
                                     static_cast<char>(port)};
    return sendAll(s, reply.data(), reply.size());
}

// Matches on the error text from connectTcp, so the wording there and here must stay the same; any
// other text becomes host unreachable.
unsigned char replyForConnectError(const std::string &error)
{
    if (error == "connection refused")
        return kRefused;
    if (error == "timeout")
        return kTtlExpired;
    return kHostUnreachable;
}

} // namespace

std::unique_ptr<SocksRelay> SocksRelay::open(const LoopbackAddress &listen, std::string &error)
{
    ensureStarted();
    // The constructor is private, so std::make_unique can't call it.
    std::unique_ptr<SocksRelay> relay(new SocksRelay());
    relay->m_listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (relay->m_listener == kInvalid) {
        error = "listen failed: " + errorText(lastError());
        return nullptr;
    }
    const int yes = 1;
    setsockopt(relay->m_listener, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char *>(&yes),
               sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(listen.ipv4);
    addr.sin_port = htons(listen.port);
    if (::bind(relay->m_listener, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0 ||
        ::listen(relay->m_listener, 64) != 0) {
        error = "listen failed on " + listen.text() + ": " + errorText(lastError());
        return nullptr; // the destructor closes the socket
    }
    // Reads back the address really bound, because a requested port of 0 is replaced by one the
    // system picks. wakeAcceptLoop() connects to m_bound and needs that real port.
    socklen_t length = sizeof addr;
    getsockname(relay->m_listener, reinterpret_cast<sockaddr *>(&addr), &length);
    relay->m_bound = addr;
    relay->m_address = LoopbackAddress::ipv4Text(ntohl(addr.sin_addr.s_addr)) + ":" +
                       std::to_string(ntohs(addr.sin_port));
    // Started last, since the thread uses m_listener without a lock. The raw pointer stays valid
    // because the destructor calls close(), which joins this thread.
    relay->m_acceptThread = std::thread([r = relay.get()] { r->acceptLoop(); });
    return relay;
}

SocksRelay::~SocksRelay()
{
    close();
}

SocksRelay::Counters SocksRelay::counters() const
{
    // The four values are loaded one after another, so they need not belong to the same instant
    // while streams are running.
    return {m_bytesUp.load(), m_bytesDown.load(), m_active.load(), m_connections.load()};
}

void SocksRelay::setSpeedTestSettings(const SpeedTestEndpoint::Settings &settings)
{
    // serve() copies the settings when a speed test starts, so a change affects later connections
    // and not those already running.
    std::lock_guard lock(m_settingsMutex);
    m_speedTest = settings;
}

void SocksRelay::close()
{
    // Held to the end, so a second caller waits until the first has finished and then finds no
    // thread to join and an empty session list.
    std::lock_guard closeLock(m_closeMutex);
    // Must come before the wake-up connection: the accept loop checks the flag again after its
    // poll, and would otherwise take that connection for a client.
    m_stopping = true;
    const Socket wake = wakeAcceptLoop();
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    closeSocket(wake);
    closeSocket(m_listener);
    m_listener = kInvalid;
    {
        // serve() closes the sockets and resets them to kInvalid under this same mutex, so a
        // descriptor number the system has already given to something else is not shut down here.
        // The shutdown makes blocked reads and writes in the session threads return.
        std::lock_guard lock(m_sessionsMutex);
        for (auto &session : m_sessions) {
            shutdownBoth(session->client);
            shutdownBoth(session->upstream);
        }
    }
    // Sessions only remove themselves under the accept loop, which has ended, so the list is
    // stable here.
    for (auto &session : m_sessions) {
        // Joined without m_sessionsMutex, because a session thread takes that mutex at the end of
        // serve(); holding it here would deadlock.
        if (session->thread.joinable())
            session->thread.join();
    }
    m_sessions.clear();
}

SocketCompat::Socket SocksRelay::wakeAcceptLoop() const
{
    if (m_listener == kInvalid)
        return kInvalid;
    const Socket s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == kInvalid)
        return kInvalid;
    // Loopback: the connection is queued on the listener at once, so no need to wait for it.
    setNonBlocking(s, true);
    ::connect(s, reinterpret_cast<const sockaddr *>(&m_bound), sizeof m_bound);
    return s;
}

void SocksRelay::acceptLoop()
{
    while (!m_stopping.load()) {
        reapFinished();
        const int rc = pollOne(m_listener, POLLIN, kAcceptWaitMs);
        if (rc <= 0 || m_stopping.load())
            continue;
        const Socket client = ::accept(m_listener, nullptr, nullptr);
        if (client == kInvalid)
            continue;
        auto session = std::make_unique<Session>();
        session->client = client;
        Session *raw = session.get();
        {
            std::lock_guard lock(m_sessionsMutex);
            m_sessions.push_back(std::move(session));
        }
        // The session is already in the list while its thread member is being assigned. That works
        // because reapFinished() runs on this same thread, and close() joins this thread before it
        // looks at the session threads.
        raw->thread = std::thread([this, raw] { serve(raw); });
    }
}

void SocksRelay::reapFinished()
{
    // Finished sessions are moved out under the lock and joined after it is released, so other
    // sessions are not held up. They set done as their last step, which keeps the join short.
    std::list<std::unique_ptr<Session>> finished;
    {
        std::lock_guard lock(m_sessionsMutex);
        for (auto it = m_sessions.begin(); it != m_sessions.end();) {
            if ((*it)->done.load()) {
                finished.push_back(std::move(*it));
                it = m_sessions.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto &session : finished) {
        if (session->thread.joinable())
            session->thread.join();
    }
}

void SocksRelay::setUpstream(Session *session, Socket s)
{
    // Covers a close() that runs during the connect. If close() has already gone through the
    // sessions, m_stopping was set before that and the check below cuts the socket; if it has not,
    // it will find the socket stored here.
    std::lock_guard lock(m_sessionsMutex);
    session->upstream = s;
    if (m_stopping.load())
        shutdownBoth(s);
}

void SocksRelay::serve(Session *session)
{
    // Refused or failed handshakes show up in neither the connection count nor the active count.
    if (handshake(session)) {
        ++m_connections;
        ++m_active;
        if (session->speedTestPort != 0) {
            SpeedTestEndpoint::Settings settings;
            {
                std::lock_guard lock(m_settingsMutex);
                settings = m_speedTest;
            }
            SpeedTestEndpoint::serve(session->client, session->speedTestPort, settings, m_stopping,
                                     {&m_bytesUp, &m_bytesDown});
        } else {
            pump(session);
        }
        --m_active;
    }
    // Closing, resetting and setting done form one step under the lock, so close() sees either
    // open sockets or kInvalid.
    std::lock_guard lock(m_sessionsMutex);
    closeSocket(session->client);
    closeSocket(session->upstream);
    session->client = kInvalid;
    session->upstream = kInvalid;
    session->done = true;
}

bool SocksRelay::handshake(Session *session)
{
    const Socket c = session->client;
    std::string received;
    // Receives exactly what a message still misses, so no byte after it is taken.
    const auto receiveWhole = [&](auto read) -> std::optional<decltype(read(received))> {
        received.clear();
        // The first call gets an empty string and so asks for the shortest prefix. A request for
        // localhost is then read in steps of 4, 1, 9 and 2 bytes, 16 in all.
        auto step = read(std::string_view(received));
        while (step.missing > 0) {
            const std::size_t had = received.size();
            received.resize(had + step.missing);
            if (!recvExact(c, received.data() + had, step.missing, m_stopping))
                return std::nullopt;
            step = read(std::string_view(received));
        }
        return step;
    };

    const auto greeting = receiveWhole(&Socks5Handshake::readGreeting);
    if (!greeting || !greeting->valid)
        return false;
    if (!greeting->offersNoAuthentication) {
        // 0xFF tells the client that none of its methods is acceptable.
        const char refuse[2] = {5, static_cast<char>(0xFF)};
        sendAll(c, refuse, 2);
        return false;
    }
    const char accept[2] = {5, 0};
    if (!sendAll(c, accept, 2))
        return false;

    const auto request = receiveWhole(&Socks5Handshake::readRequest);
    if (!request)
        return false;
    switch (request->verdict) {
    case Socks5Handshake::Verdict::connect:
        break;
    case Socks5Handshake::Verdict::addressNotSupported:
        sendReply(c, kAddressNotSupported);
        return false;
    case Socks5Handshake::Verdict::commandNotSupported:
        sendReply(c, kCommandNotSupported);
        return false;
    // The receive loop ends only when missing is 0, and readRequest() has then set another
    // verdict, so incomplete is listed just to cover the enum.
    case Socks5Handshake::Verdict::incomplete:
    case Socks5Handshake::Verdict::invalid:
        return false;
    }
    const std::uint32_t ipv4 = request->ipv4;
    const std::uint16_t port = request->port;
    // Tested before the loopback check, which would refuse this address because its first byte is
    // 198.
    if (ipv4 == SpeedTestEndpoint::kAddress) {
        if (!SpeedTestEndpoint::servesPort(port)) {
            sendReply(c, kRefused);
            return false;
        }
        session->speedTestPort = port;
        return sendReply(c, kSucceeded, ipv4, port);
    }
    if ((ipv4 >> 24) != 127) {
        sendReply(c, kNotAllowed);
        return false;
    }
    const auto connected = connectTcp(ipv4, port, kConnectTimeoutMs, &m_stopping);
    if (connected.socket == kInvalid) {
        sendReply(c, connected.error == "cancelled" ? static_cast<unsigned char>(kGeneralFailure)
                                                    : replyForConnectError(connected.error));
        return false;
    }
    // Stored before the reply is sent, so that close() can cut the socket from now on and serve()
    // closes it even if the reply fails.
    setUpstream(session, connected.socket);
    sockaddr_in local{};
    socklen_t length = sizeof local;
    getsockname(connected.socket, reinterpret_cast<sockaddr *>(&local), &length);
    return sendReply(c, kSucceeded, ntohl(local.sin_addr.s_addr), ntohs(local.sin_port));
}

// Copies both directions on one thread with one buffer. It ends when both sides have finished
// sending, on an error, or on a stop.
void SocksRelay::pump(Session *session)
{
    const Socket c = session->client;
    const Socket u = session->upstream;
    std::array<char, 16384> buffer{};
    bool clientOpen = true;
    bool upstreamOpen = true;
    while (!m_stopping.load() && (clientOpen || upstreamOpen)) {
        // A direction that has ended is left out of the poll: a closed socket reports a hang-up
        // on every poll, and reading it again would spin.
#ifdef _WIN32
        WSAPOLLFD fds[2] = {{clientOpen ? c : kInvalid, POLLIN, 0},
                            {upstreamOpen ? u : kInvalid, POLLIN, 0}};
        const int rc = WSAPoll(fds, 2, kPollSliceMs);
#else
        // poll() ignores a negative descriptor and reports no events for it.
        pollfd fds[2] = {{clientOpen ? c : -1, POLLIN, 0}, {upstreamOpen ? u : -1, POLLIN, 0}};
        const int rc = ::poll(fds, 2, kPollSliceMs);
        if (rc < 0 && errno == EINTR)
            continue;
#endif
        if (rc < 0)
            return;
        if (rc == 0)
            continue;
        for (int i = 0; i < 2; ++i) {
            bool &open = i == 0 ? clientOpen : upstreamOpen;
            // POLLHUP and POLLERR can be reported without being asked for; recv() then returns the
            // data still queued, the end or the error.
            if (!open || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const Socket from = i == 0 ? c : u;
            const Socket to = i == 0 ? u : c;
            const auto n = ::recv(from, buffer.data(), static_cast<int>(buffer.size()), 0);
#ifndef _WIN32
            if (n < 0 && errno == EINTR)
                continue;
#endif
            // A reset (or any other error) ends the stream in both directions.
            if (n < 0)
                return;
            if (n == 0) {
                // Half-close: pass the end on and keep the other direction running.
#ifdef _WIN32
                ::shutdown(to, SD_SEND);
#else
                ::shutdown(to, SHUT_WR);
#endif
                open = false;
                continue;
            }
            // The next read waits until this chunk is written, so a slow receiver slows the sender
            // instead of filling memory. Bytes are counted only after the whole chunk went out.
            if (!sendAll(to, buffer.data(), static_cast<std::size_t>(n)))
                return;
            (i == 0 ? m_bytesUp : m_bytesDown) += static_cast<std::uint64_t>(n);
        }
    }
}
