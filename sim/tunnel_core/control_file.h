#pragma once

#include <functional>
#include <mutex>
#include <string>

// Commands for out-of-process runs, read from the file named by TAVRIN_STUB_CONTROL_FILE (one
// JSON command per line). Checked lazily whenever an export is called.
class ControlFile final
{
public:
    using Apply = std::function<void(const std::string &line)>;

    // Applies the lines that are new since the last check (all of them if the file was
    // rewritten). Does nothing when the variable is unset or the file is unchanged.
    void poll(const Apply &apply);

private:
    std::mutex m_mutex;
    std::string m_applied; // the content already applied
};
