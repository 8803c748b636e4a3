#pragma once

#include "util/shared_outcome.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

// One operation at a time: a caller that arrives while the operation runs receives that same
// operation's outcome instead of starting a second one.
template<typename T>
class SingleFlight
{
    static_assert(std::is_void_v<T> || std::is_copy_constructible_v<T>,
                  "every caller receives the result, so it must be copyable");

public:
    using Operation = std::function<QCoro::Task<T>()>;

    bool inFlight() const { return m_slot->current.has_value(); }

    // Awaits the operation in flight, or starts `operation` when none is.
    QCoro::Task<T> run(Operation operation)
    {
        if (!m_slot->current) {
            SharedOutcome<T> fresh;
            m_slot->current = fresh;
            // An operation that finishes without suspending has already released the slot here.
            drive(m_slot, fresh, std::move(operation));
            co_return co_await fresh;
        }
        const SharedOutcome<T> outcome = *m_slot->current;
        co_return co_await outcome;
    }

    // Awaits the operation in flight, if any, ignoring how it ends; returns at once otherwise.
    QCoro::Task<void> waitIdle()
    {
        if (!m_slot->current)
            co_return;
        const SharedOutcome<T> outcome = *m_slot->current;
        try {
            co_await outcome;
        } catch (...) {
        }
    }

private:
    struct Slot
    {
        std::optional<SharedOutcome<T>> current;
        void release(const SharedOutcome<T> &done)
        {
            if (current && current->sameAs(done))
                current.reset();
        }
    };

    // The slot is shared so that an owner destroyed mid-flight leaves nothing dangling. The slot
    // is released before waiters resume, so a waiter that calls run() again starts afresh.
    static QCoro::Task<void> drive(std::shared_ptr<Slot> slot, SharedOutcome<T> outcome,
                                   Operation operation)
    {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await operation();
                slot->release(outcome);
                outcome.setValue();
            } else {
                T value = co_await operation();
                slot->release(outcome);
                outcome.setValue(std::move(value));
            }
        } catch (...) {
            slot->release(outcome);
            outcome.setError(std::current_exception());
        }
    }

    std::shared_ptr<Slot> m_slot = std::make_shared<Slot>();
};
