#pragma once

#include <cstdint>
#include <mutex>
#include <string_view>
#include <unordered_map>

// Every text the stand-in returns is allocated here and must come back through TavrinFreeString.
// The ledger counts both, so tests can prove that the client releases each result exactly once.
// Results of the control export are tracked but not counted.
class StringLedger final
{
public:
    struct Counters
    {
        std::uint64_t returned = 0;
        std::uint64_t freed = 0;
        std::uint64_t outstanding = 0;
        std::uint64_t unknownFrees = 0; // pointers never returned, or freed twice
    };

    char *give(std::string_view bytes, bool counted = true);
    // Frees a pointer this ledger handed out; anything else is counted and left alone.
    void release(char *text);
    Counters counters() const;
    // Starts counting afresh; strings handed out before are still freed when they come back.
    void resetCounters();

private:
    struct Entry
    {
        std::uint64_t generation = 0;
        bool counted = true;
    };

    mutable std::mutex m_mutex;
    std::unordered_map<const void *, Entry> m_live;
    std::uint64_t m_generation = 0;
    Counters m_counters;
};
