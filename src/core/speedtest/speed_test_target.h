#pragma once

#include <QString>

// The benchmarking endpoint: the address reserved for network benchmarking, one port per phase.
struct SpeedTestTarget
{
    QString host = QStringLiteral("198.18.0.1"); // IPv4 only: the SOCKS5 request carries it so
    quint16 downloadPort = 1;
    quint16 uploadPort = 2;
    quint16 latencyPort = 3;
};
