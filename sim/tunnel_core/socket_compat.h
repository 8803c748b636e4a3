#pragma once

// The few socket calls the stand-in needs, over POSIX sockets or Winsock.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <cstddef>
#include <string>

namespace SocketCompat {

#ifdef _WIN32
using Socket = SOCKET;
inline constexpr Socket kInvalid = INVALID_SOCKET;
#else
using Socket = int;
inline constexpr Socket kInvalid = -1;
#endif

// Starts Winsock once; a no-op elsewhere.
void ensureStarted();
void closeSocket(Socket s);
void shutdownBoth(Socket s);
bool setNonBlocking(Socket s, bool on);
// poll() on one socket; returns >0 ready, 0 timeout, <0 error.
int pollOne(Socket s, short events, int timeoutMs, short *revents = nullptr);
int lastError();
bool lastErrorIsInProgress();
std::string errorText(int code);
// Writes all of `data`, retrying short writes; false once the peer is gone.
bool sendAll(Socket s, const char *data, std::size_t size);

} // namespace SocketCompat
