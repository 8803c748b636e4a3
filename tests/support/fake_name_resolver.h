#pragma once

#include "platform/name_resolver.h"
#include "util/shared_outcome.h"

#include <QStringList>

#include <vector>

// Name resolution whose answer the test sets. With `hold` on, lookups wait until release().
class FakeNameResolver final : public NameResolver
{
public:
    QCoro::Task<bool> resolves(QString hostName) override
    {
        lookups.append(hostName);
        if (hold) {
            SharedOutcome<bool> gate;
            m_held.push_back(gate);
            co_return co_await gate;
        }
        co_return online;
    }

    // Answers every held lookup with `answer`.
    void release(bool answer)
    {
        auto held = std::move(m_held);
        m_held.clear();
        for (auto &gate : held)
            gate.setValue(answer);
    }
    int heldCount() const { return static_cast<int>(m_held.size()); }

    bool online = true;
    bool hold = false;
    QStringList lookups;

private:
    std::vector<SharedOutcome<bool>> m_held;
};
