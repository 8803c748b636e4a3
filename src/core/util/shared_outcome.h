#pragma once

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

// The outcome of one operation that any number of coroutines may await. Waiters are resumed in
// the order they started waiting, on the thread that settles the outcome (always the main one).
template<typename T>
class SharedOutcome
{
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    struct State
    {
        std::optional<Stored> value;
        std::exception_ptr error;
        bool settled = false;
        std::vector<std::coroutine_handle<>> waiters;
    };

public:
    SharedOutcome()
        : m_state(std::make_shared<State>())
    {
    }

    bool isSettled() const { return m_state->settled; }
    bool sameAs(const SharedOutcome &other) const { return m_state == other.m_state; }

    // Settling twice is ignored: the first outcome wins (late results are dropped this way).
    template<typename... V>
    bool setValue(V &&...value)
    {
        if (m_state->settled)
            return false;
        if constexpr (std::is_void_v<T>)
            m_state->value.emplace();
        else
            m_state->value.emplace(std::forward<V>(value)...);
        settle();
        return true;
    }

    bool setError(std::exception_ptr error)
    {
        if (m_state->settled)
            return false;
        m_state->error = std::move(error);
        settle();
        return true;
    }

    struct Awaiter
    {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return state->settled; }
        void await_suspend(std::coroutine_handle<> handle) { state->waiters.push_back(handle); }
        T await_resume() const
        {
            if (state->error)
                std::rethrow_exception(state->error);
            if constexpr (std::is_void_v<T>)
                return;
            else if constexpr (std::is_copy_constructible_v<T>)
                return *state->value;
            else
                return std::move(*state->value); // move-only results have a single waiter
        }
    };

    Awaiter operator co_await() const { return Awaiter{m_state}; }

private:
    void settle()
    {
        auto state = m_state; // keeps the state alive while waiters run
        state->settled = true;
        auto waiters = std::move(state->waiters);
        state->waiters.clear();
        for (auto handle : waiters)
            handle.resume();
    }

    std::shared_ptr<State> m_state;
};
