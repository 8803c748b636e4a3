/*
 * Appends time-stamped lines to a log file whose location comes from the environment. Each write
 * works out the path again, moves an oversized file aside, and opens and closes the file, so no
 * handle is kept between entries. The mutex covers the steps from the size check to the append;
 * the static helpers use no shared state.
 */
#include "core_log.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

namespace {

// An unset variable and an empty one look the same to callers, so path() falls back in both cases.
std::string env(const char *name)
{
    const char *value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string oneLine(std::string text)
{
    for (char &c : text) {
        if (c == '\n' || c == '\r' || c == '\t')
            c = ' ';
    }
    return text;
}

std::string now()
{
    using namespace std::chrono;
    const auto t = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(t);
    // strftime has no field for milliseconds, so they are taken separately: a count of
    // 1700000000123 leaves 123.
    const int millis = int(duration_cast<milliseconds>(t.time_since_epoch()).count() % 1000);
    std::tm local{};
#if defined(_WIN32)
    // Both variants fill the caller's own buffer, unlike plain localtime, whose result is shared
    // between threads. Their argument orders are opposite.
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    char text[40];
    std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &local);
    char out[48];
    std::snprintf(out, sizeof(out), "%s.%03d", text, millis);
    return out;
}

constexpr std::uintmax_t kRotateAbove = 2 * 1024 * 1024;

} // namespace

std::optional<std::string> CoreLog::path()
{
#if defined(_WIN32)
    const std::string local = env("LOCALAPPDATA");
    if (local.empty())
        return std::nullopt;
    return local + "\\Tavrin\\logs\\tavrin.log";
#else
    std::string base = env("XDG_DATA_HOME");
    if (base.empty()) {
        const std::string home = env("HOME");
        if (home.empty())
            return std::nullopt;
        base = home + "/.local/share";
    }
    return base + "/tavrin/logs/tavrin.log";
#endif
}

void CoreLog::write(const std::string &level, const std::string &message)
{
    const auto file = path();
    if (!file)
        return;
    std::lock_guard lock(m_mutex);
    std::error_code ignored;
    const std::filesystem::path target(*file);
    std::filesystem::create_directories(target.parent_path(), ignored);
    // For a missing file file_size returns the largest possible value and sets the error, so the
    // size test passes and `!ignored` prevents the rename; it must therefore stay on the right.
    // Success clears an error left by create_directories.
    if (std::filesystem::file_size(target, ignored) > kRotateAbove && !ignored) {
        // An existing ".1" is replaced, so one older file is kept. If the move fails, the entry
        // still goes to the large file.
        std::filesystem::rename(target, std::filesystem::path(*file + ".1"), ignored);
    }
    std::ofstream out(target, std::ios::app | std::ios::binary);
    if (!out)
        return;
    out << now() << ' ' << level << ' ' << oneLine(message) << '\n';
}

void CoreLog::command(const std::string &summary, const std::string &result)
{
    if (result.empty())
        write("INFO", summary + ": ok");
    else
        write("ERROR", summary + ": " + result);
}

std::string CoreLog::describeConfig(const std::string &configJson)
{
    const auto config = nlohmann::json::parse(configJson, nullptr, false);
    // A discarded parse result is not an object either, so this also catches invalid JSON.
    if (!config.is_object())
        return "unreadable configuration";
    auto text = [&config](const char *key) {
        const auto it = config.find(key);
        return it != config.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    std::string out = "server " + (text("server").empty() ? std::string("?") : text("server"));
    if (!text("transport").empty())
        out += ", transport " + text("transport");
    if (!text("sni").empty())
        out += ", sni " + text("sni");
    return out;
}

int CoreLog::countItems(const std::string &jsonArray)
{
    const auto value = nlohmann::json::parse(jsonArray, nullptr, false);
    // "[1,2]" gives 2 and "[]" gives 0; invalid JSON and non-arrays give -1.
    return value.is_array() ? int(value.size()) : -1;
}
