#pragma once

#include "socket_compat.h"

#include <atomic>
#include <cstdint>
#include <string>

struct TcpConnectResult
{
    SocketCompat::Socket socket = SocketCompat::kInvalid;
    std::string error; // "" on success; "timeout", "connection refused" or the system's text
};

// A TCP connect with a time limit. The wait is sliced so that `cancel`, when given, stops it
// early (a relay being closed must not wait out a slow connect).
TcpConnectResult connectTcp(std::uint32_t ipv4, std::uint16_t port, int timeoutMs,
                            const std::atomic<bool> *cancel = nullptr);
