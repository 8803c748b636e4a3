/*
 * Hides the differences between Winsock and POSIX sockets behind one set of calls. On Windows
 * ensureStarted() has to run before other socket calls; elsewhere it does nothing. Failures come
 * back as return values, and the caller reads lastError() straight afterwards, before another call
 * overwrites it.
 */
#include "socket_compat.h"

#include <cstring>
#include <mutex>

namespace SocketCompat {

void ensureStarted()
{
#ifdef _WIN32
    // Winsock is initialised once per process, even when several threads arrive together.
    static std::once_flag once;
    std::call_once(once, [] {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    });
#endif
}

void closeSocket(Socket s)
{
    if (s == kInvalid)
        return;
#ifdef _WIN32
    closesocket(s);
#else
    ::close(s);
#endif
}

void shutdownBoth(Socket s)
{
    if (s == kInvalid)
        return;
#ifdef _WIN32
    ::shutdown(s, SD_BOTH);
#else
    ::shutdown(s, SHUT_RDWR);
#endif
}

bool setNonBlocking(Socket s, bool on)
{
#ifdef _WIN32
    u_long mode = on ? 1 : 0;
    return ioctlsocket(s, FIONBIO, &mode) == 0;
#else
    // The current flags are read first so that changing O_NONBLOCK keeps the others.
    const int flags = fcntl(s, F_GETFL, 0);
    if (flags < 0)
        return false;
    return fcntl(s, F_SETFL, on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK)) == 0;
#endif
}

int pollOne(Socket s, short events, int timeoutMs, short *revents)
{
#ifdef _WIN32
    WSAPOLLFD pfd{s, events, 0};
    const int rc = WSAPoll(&pfd, 1, timeoutMs);
#else
    pollfd pfd{s, events, 0};
    int rc;
    do {
        // A signal can interrupt the wait; each retry starts with the full timeout again.
        rc = ::poll(&pfd, 1, timeoutMs);
    } while (rc < 0 && errno == EINTR);
#endif
    if (revents)
        *revents = pfd.revents;
    return rc;
}

int lastError()
{
#ifdef _WIN32
    return WSAGetLastError();
#else
    return errno;
#endif
}

// A non-blocking connect that is still under way reports a different code on each platform.
bool lastErrorIsInProgress()
{
#ifdef _WIN32
    return WSAGetLastError() == WSAEWOULDBLOCK;
#else
    return errno == EINPROGRESS;
#endif
}

#ifndef _WIN32
namespace {
// strerror_r comes in two shapes (XSI returns a status, GNU a text); both are thread-safe,
// unlike strerror, whose buffer the relay's threads would share.
[[maybe_unused]] std::string describe(int status, const char *buffer, int code)
{
    return status == 0 ? std::string(buffer) : "error " + std::to_string(code);
}
[[maybe_unused]] std::string describe(const char *text, const char *, int)
{
    return text;
}
} // namespace
#endif

std::string errorText(int code)
{
#ifdef _WIN32
    return "socket error " + std::to_string(code);
#else
    char buffer[256] = {};
    // The return type of strerror_r selects the matching describe() overload at compile time.
    return describe(::strerror_r(code, buffer, sizeof buffer), buffer, code);
#endif
}

// Loops because send() may accept only part of the data. After a failure, some of it may already
// have been sent.
bool sendAll(Socket s, const char *data, std::size_t size)
{
    while (size > 0) {
#ifdef _WIN32
        const int n = ::send(s, data, static_cast<int>(size), 0);
#else
        // MSG_NOSIGNAL makes a closed peer an ordinary error instead of a SIGPIPE, which would end
        // the process by default.
        const auto n = ::send(s, data, size, MSG_NOSIGNAL);
#endif
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace SocketCompat
