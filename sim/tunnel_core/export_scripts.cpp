/*
 * Keeps, for each export name, a queue of scripted steps and a flag that parks its calls.
 * parseStep turns JSON into a step without touching shared state; append queues steps and next
 * hands them out one at a time. hold and release work independently of the queues, with
 * waitWhileHeld blocking the calling thread. One mutex guards all three maps, and one condition
 * variable serves every export.
 */
#include "export_scripts.h"

namespace {

// Two digits make one byte, in either case: "4f6B" gives "Ok". An odd length or a non-digit fails,
// while an empty string is valid and gives no bytes.
std::optional<std::string> decodeHex(const std::string &hex)
{
    if (hex.size() % 2 != 0)
        return std::nullopt;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = digit(hex[i]);
        const int lo = digit(hex[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
    }
    return out;
}

} // namespace

std::optional<ExportScripts::Step> ExportScripts::parseStep(const nlohmann::json &step,
                                                            std::string &error)
{
    if (!step.is_object()) {
        error = "a step must be an object";
        return std::nullopt;
    }
    Step parsed;
    if (const auto it = step.find("delay_ms"); it != step.end()) {
        if (!it->is_number_integer() || it->get<int>() < 0) {
            error = "delay_ms must be a non-negative integer";
            return std::nullopt;
        }
        parsed.delayMs = it->get<int>();
    }
    // Counts the result members given, so that two of them can be refused below whatever their
    // values.
    int kinds = 0;
    if (const auto it = step.find("text"); it != step.end()) {
        if (!it->is_string()) {
            error = "text must be a string";
            return std::nullopt;
        }
        parsed.bytes = it->get<std::string>();
        ++kinds;
    }
    if (const auto it = step.find("hex"); it != step.end()) {
        const auto bytes = it->is_string() ? decodeHex(it->get<std::string>()) : std::nullopt;
        if (!bytes) {
            error = "hex must be a string of hex digit pairs";
            return std::nullopt;
        }
        parsed.bytes = *bytes;
        ++kinds;
    }
    // "null": false, or a value that is not a boolean, counts as not given and raises no error.
    if (const auto it = step.find("null");
        it != step.end() && it->is_boolean() && it->get<bool>()) {
        parsed.null = true;
        ++kinds;
    }
    if (const auto it = step.find("int"); it != step.end()) {
        if (!it->is_number_integer()) {
            error = "int must be an integer";
            return std::nullopt;
        }
        parsed.number = it->get<std::int32_t>();
        ++kinds;
    }
    if (kinds > 1) {
        error = "a step gives at most one of text, hex, null and int";
        return std::nullopt;
    }
    // Based on the count and not on the bytes, so {"text": ""} is a real, empty result, while
    // {"delay_ms": 50} alone only delays.
    parsed.hasResult = kinds == 1;
    return parsed;
}

void ExportScripts::append(const std::string &exportName, std::deque<Step> steps, bool repeatLast)
{
    std::lock_guard lock(m_mutex);
    auto &script = m_scripts[exportName];
    for (auto &step : steps)
        script.steps.push_back(std::move(step));
    // The latest append decides for the whole queue: adding steps without repeat to a repeating
    // script ends the repetition.
    script.repeatLast = repeatLast;
}

void ExportScripts::clear(const std::string &exportName)
{
    std::lock_guard lock(m_mutex);
    m_scripts.erase(exportName);
}

std::optional<ExportScripts::Step> ExportScripts::next(const std::string &exportName)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_scripts.find(exportName);
    if (it == m_scripts.end() || it->second.steps.empty())
        return std::nullopt;
    auto &steps = it->second.steps;
    // The last step of a repeating script is copied and stays queued; other steps are moved out
    // and removed.
    if (steps.size() == 1 && it->second.repeatLast)
        return steps.front();
    Step step = std::move(steps.front());
    steps.pop_front();
    // Dropping the used-up entry keeps it out of pending(). `steps` refers into that entry and
    // must not be used afterwards.
    if (steps.empty())
        m_scripts.erase(it);
    return step;
}

void ExportScripts::hold(const std::string &exportName)
{
    std::lock_guard lock(m_mutex);
    // Holds are not counted: after two holds a single release is enough.
    m_holds[exportName] = true;
}

void ExportScripts::release(const std::string &exportName)
{
    {
        std::lock_guard lock(m_mutex);
        m_holds.erase(exportName);
    }
    // Wakes all waiters because they share one condition variable; waking just one could pick a
    // call of another export, which would go back to sleep.
    m_released.notify_all();
}

void ExportScripts::waitWhileHeld(const std::string &exportName)
{
    std::unique_lock lock(m_mutex);
    if (!m_holds.count(exportName))
        return;
    ++m_waiting[exportName];
    // The mutex is given up while waiting, so other exports can go on. The condition is checked
    // again on waking, so a call stays parked if the export was held anew in the meantime.
    m_released.wait(lock, [&] { return !m_holds.count(exportName); });
    // Removing a zero count means waiting() lists only exports with parked calls.
    if (--m_waiting[exportName] == 0)
        m_waiting.erase(exportName);
}

std::map<std::string, int> ExportScripts::waiting() const
{
    std::lock_guard lock(m_mutex);
    return m_waiting;
}

std::map<std::string, std::size_t> ExportScripts::pending() const
{
    std::lock_guard lock(m_mutex);
    std::map<std::string, std::size_t> out;
    // A repeating last step counts as 1 however often it has been handed out.
    for (const auto &[name, script] : m_scripts)
        out[name] = script.steps.size();
    return out;
}

void ExportScripts::reset()
{
    {
        std::lock_guard lock(m_mutex);
        m_scripts.clear();
        // m_waiting is left alone on purpose: each woken call lowers its own count, and clearing
        // the map here would drive those counts to -1.
        m_holds.clear();
    }
    m_released.notify_all();
}
