#pragma once

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>

// What tests script for the next calls of an export, and the holds that park a call until the
// test lets it go. A held call waits without any lock of the stand-in, so other exports go on.
class ExportScripts final
{
public:
    struct Step
    {
        int delayMs = 0;
        bool hasResult = false;             // false: run the export's own behaviour after the delay
        bool null = false;                  // return a null pointer
        std::string bytes;                  // the result text (raw bytes, possibly not UTF-8)
        std::optional<std::int32_t> number; // for the int32 export
    };

    // Parses a step of the "script" command; std::nullopt and `error` set when malformed.
    static std::optional<Step> parseStep(const nlohmann::json &step, std::string &error);

    void append(const std::string &exportName, std::deque<Step> steps, bool repeatLast);
    void clear(const std::string &exportName);
    // The next scripted step, if any; the last one stays when the script repeats.
    std::optional<Step> next(const std::string &exportName);

    void hold(const std::string &exportName);
    void release(const std::string &exportName);
    // Blocks while the export is held (returns at once otherwise).
    void waitWhileHeld(const std::string &exportName);
    std::map<std::string, int> waiting() const;
    std::map<std::string, std::size_t> pending() const;

    // Drops every script and lets every held call go.
    void reset();

private:
    struct Script
    {
        std::deque<Step> steps;
        bool repeatLast = false;
    };

    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    std::map<std::string, Script> m_scripts;
    std::map<std::string, bool> m_holds;
    std::map<std::string, int> m_waiting;
};
