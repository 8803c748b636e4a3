#include "control_file.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

void ControlFile::poll(const Apply &apply)
{
    const char *path = std::getenv("TAVRIN_STUB_CONTROL_FILE");
    if (!path || !*path)
        return;
    // try_lock: an export called while a command from the file runs must not wait for it.
    std::unique_lock lock(m_mutex, std::try_to_lock);
    if (!lock.owns_lock())
        return;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return;
    std::ostringstream content;
    content << in.rdbuf();
    const auto text = content.str();
    if (text == m_applied)
        return;
    std::size_t from = 0;
    if (text.size() > m_applied.size() && text.compare(0, m_applied.size(), m_applied) == 0)
        from = m_applied.size();
    // Only whole lines are taken; a line still being written waits for the next check.
    const auto lastNewline = text.rfind('\n');
    if (lastNewline == std::string::npos || lastNewline + 1 <= from)
        return;
    const auto fresh = text.substr(from, lastNewline + 1 - from);
    m_applied = text.substr(0, lastNewline + 1);
    std::istringstream lines(fresh);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line.front() == '#')
            continue;
        apply(line);
    }
}
