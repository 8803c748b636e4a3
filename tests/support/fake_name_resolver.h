#pragma once

#include "platform/name_resolver.h"
#include "util/shared_outcome.h"

#include <QStringList>

#include <vector>

// Name resolution whose answer the test sets. With `hold` on, lookups wait until release().
class FakeNameResolver final : public NameResolver
{
public:
    QCoro::Task<NameLookup> lookup(QString hostName) override
    {
        lookups.append(hostName);
        if (hold) {
            SharedOutcome<NameLookup> gate;
            m_held.push_back(gate);
            co_return co_await gate;
        }
        co_return answer;
    }

    // Answers every held lookup with `answer`.
    void release(NameLookup answer)
    {
        auto held = std::move(m_held);
        m_held.clear();
        for (auto &gate : held)
            gate.setValue(answer);
    }
    int heldCount() const { return static_cast<int>(m_held.size()); }

    NameLookup answer = NameLookup::resolved;
    bool hold = false;
    QStringList lookups;

private:
    std::vector<SharedOutcome<NameLookup>> m_held;
};
