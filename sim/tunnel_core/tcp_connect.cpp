/*
 * Opens an IPv4 TCP connection with a time limit and an optional cancel flag. The socket is made
 * non-blocking, the connect is started, and the wait runs in short polls until the attempt ends,
 * the deadline passes or the flag is set. On success the socket is blocking again and belongs to
 * the caller; a failure after its creation closes it and returns only an error text.
 */
#include "tcp_connect.h"

#include <chrono>

using namespace SocketCompat;

namespace {

std::string connectErrorText(int code)
{
#ifdef _WIN32
    if (code == WSAECONNREFUSED)
        return "connection refused";
#else
    if (code == ECONNREFUSED)
        return "connection refused";
#endif
    return errorText(code);
}

} // namespace

TcpConnectResult connectTcp(std::uint32_t ipv4, std::uint16_t port, int timeoutMs,
                            const std::atomic<bool> *cancel)
{
    ensureStarted();
    TcpConnectResult result;
    const Socket s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == kInvalid) {
        result.error = errorText(lastError());
        return result;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(ipv4);
    addr.sin_port = htons(port);
    setNonBlocking(s, true);
    if (::connect(s, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0) {
        if (!lastErrorIsInProgress()) {
            result.error = connectErrorText(lastError());
            closeSocket(s);
            return result;
        }
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            if (cancel && cancel->load()) {
                result.error = "cancelled";
                closeSocket(s);
                return result;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now())
                                  .count();
            if (left <= 0) {
                result.error = "timeout";
                closeSocket(s);
                return result;
            }
            // A slice lasts at most 50 ms, which bounds how late a cancel is noticed. With 120 ms
            // left the polls run for about 50, 50 and 20 ms.
            const int rc = pollOne(s, POLLOUT, static_cast<int>(left < 50 ? left : 50));
            if (rc < 0) {
                result.error = errorText(lastError());
                closeSocket(s);
                return result;
            }
            if (rc > 0)
                break;
        }
        // A ready socket only says that the attempt has ended; SO_ERROR tells whether it
        // succeeded.
        int soError = 0;
        socklen_t length = sizeof soError;
        getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&soError), &length);
        if (soError != 0) {
            result.error = connectErrorText(soError);
            closeSocket(s);
            return result;
        }
    }
    setNonBlocking(s, false);
    result.socket = s;
    return result;
}
