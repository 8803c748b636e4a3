#pragma once

#include "util/shared_outcome.h"

#include <QCoroTask>
#include <QTimer>

#include <chrono>
#include <optional>
#include <type_traits>

namespace detail {
// Settles `outcome` from the task, then tells the race that the task finished first (if it did).
template<typename T>
QCoro::Task<void> settleFrom(QCoro::Task<T> task, SharedOutcome<T> outcome,
                             SharedOutcome<bool> first)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            outcome.setValue();
        } else {
            outcome.setValue(co_await std::move(task));
        }
    } catch (...) {
        outcome.setError(std::current_exception());
    }
    first.setValue(true);
}
} // namespace detail

template<typename T>
using TimeoutResult = std::conditional_t<std::is_void_v<T>, bool, std::optional<T>>;

// Races `task` against `limit`. The task is never cancelled: when the limit wins, the task runs on
// and its late result (or failure) is dropped. For a void task the result says whether it
// finished in time; otherwise it is the value, or nothing when the limit won. A failure of the
// task inside the limit reaches the caller.
template<typename T>
QCoro::Task<TimeoutResult<T>> withTimeout(QCoro::Task<T> task, std::chrono::milliseconds limit)
{
    SharedOutcome<T> outcome;
    SharedOutcome<bool> first; // true: the task won; false: the limit won
    detail::settleFrom(std::move(task), outcome, first);
    if (!outcome.isSettled()) {
        // The frame owns the timer, so a task that wins leaves no timer (and no wake-up) behind.
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &timer,
                         [first]() mutable { first.setValue(false); });
        timer.start(limit);
        if (!co_await first) {
            if constexpr (std::is_void_v<T>)
                co_return false;
            else
                co_return std::nullopt;
        }
    }
    if constexpr (std::is_void_v<T>) {
        co_await outcome;
        co_return true;
    } else {
        co_return std::optional<T>(co_await outcome);
    }
}
