#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// The record of every export call: name, arguments with secrets masked, calling thread. A long
// run polls the statistics every second, so only the newest calls are kept.
class CallJournal final
{
public:
    void record(const std::string &exportName, std::vector<std::string> maskedArgs);
    void setMainThread(std::thread::id id);
    void clear();
    nlohmann::ordered_json toJson() const;

    static std::string threadText(std::thread::id id);
    // A JSON text with the values of secret members replaced by "***"; other texts unchanged.
    static std::string maskJsonText(const std::string &text);
    static std::string maskSecret(const std::string &secret);

private:
    struct Call
    {
        std::uint64_t seq = 0;
        std::string exportName;
        std::vector<std::string> args;
        std::thread::id thread;
    };

    mutable std::mutex m_mutex;
    static constexpr std::size_t kMaxCalls = 10000;
    std::deque<Call> m_calls;
    std::uint64_t m_nextSeq = 1;
    std::optional<std::thread::id> m_mainThread;
};
