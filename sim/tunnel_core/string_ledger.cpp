/*
 * Hands out malloc'd, null-terminated copies and keeps their pointers in a map, so release() can
 * tell them from foreign ones. Each entry remembers its generation; a reset starts a new one, so
 * freeing an older string can't push outstanding below zero.
 */
#include "string_ledger.h"

#include <cstdlib>
#include <cstring>

char *StringLedger::give(std::string_view bytes, bool counted)
{
    auto *text = static_cast<char *>(std::malloc(bytes.size() + 1));
    if (!text)
        return nullptr;
    std::memcpy(text, bytes.data(), bytes.size());
    text[bytes.size()] = '\0';
    std::lock_guard lock(m_mutex);
    m_live[text] = Entry{m_generation, counted};
    if (counted) {
        ++m_counters.returned;
        ++m_counters.outstanding;
    }
    return text;
}

void StringLedger::release(char *text)
{
    if (!text)
        return;
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_live.find(text);
        if (it == m_live.end()) {
            ++m_counters.unknownFrees;
            return;
        }
        if (it->second.counted && it->second.generation == m_generation) {
            ++m_counters.freed;
            --m_counters.outstanding;
        }
        // Erased before the free: afterwards malloc could give the same address to another thread,
        // whose new entry would be lost.
        m_live.erase(it);
    }
    std::free(text);
}

StringLedger::Counters StringLedger::counters() const
{
    std::lock_guard lock(m_mutex);
    return m_counters;
}

void StringLedger::resetCounters()
{
    std::lock_guard lock(m_mutex);
    ++m_generation;
    m_counters = {};
}
