#pragma once

#include <mutex>
#include <optional>
#include <string>

// The stand-in core's own log, where the client's log viewer reads the core's log: on Windows
// %LOCALAPPDATA%\Tavrin\logs\tavrin.log, elsewhere <XDG data home>/tavrin/logs/tavrin.log (the
// XDG data home defaulting to ~/.local/share). One time-stamped line per command, never a secret:
// commands are summarised by the fields a reader needs (server, transport, counts), not by their
// arguments. Without a known folder nothing is written.
class CoreLog final
{
public:
    // The log file for the current environment, or nothing.
    static std::optional<std::string> path();

    // Appends "<local time> <LEVEL> <message>" with line breaks in the message turned into blanks.
    // A file past 2 MiB is moved to "<path>.1" first. Failures are ignored.
    void write(const std::string &level, const std::string &message);
    // A command and how it ended: INFO "<summary>: ok" for an empty result, else ERROR with it.
    void command(const std::string &summary, const std::string &result);

    // "server host:443, transport tcp" from a configuration's JSON text; never its secrets.
    static std::string describeConfig(const std::string &configJson);
    // The number of entries of a JSON array text, or -1.
    static int countItems(const std::string &jsonArray);

private:
    std::mutex m_mutex;
};
