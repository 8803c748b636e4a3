#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// The outcome of one connection test (latency probe) of a server.
class ConnectionTestResult final
{
public:
    int latencyMs = -1;
    // None or "" on success, else the reason.
    std::optional<QString> error;

    bool operator==(const ConnectionTestResult &) const = default;

    // Reads the core's answer: "latency_ms" must be an integer (-1 when absent or null);
    // "error" of any type is turned to text. Raises RecordFormatError otherwise.
    static ConnectionTestResult fromJson(const nlohmann::ordered_json &map);

    // A probe the caller stopped waiting for, and one that failed outright.
    static ConnectionTestResult timedOut() { return {-1, QStringLiteral("timeout")}; }
    static ConnectionTestResult failed() { return {-1, QStringLiteral("error")}; }
};
