#pragma once

#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>

// Runs the event loop until `task` completes and returns its value or rethrows its failure.
// Unlike QCoro::waitFor it passes failures on, and it gives up (throwing) after `limit` instead of
// hanging a test run.
template<typename T>
T awaitTask(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    using Stored = std::conditional_t<std::is_void_v<T>, bool, T>;
    std::optional<Stored> value;
    std::exception_ptr error;
    bool done = false;
    QEventLoop loop;
    auto runner = [](QCoro::Task<T> t, std::optional<Stored> &v, std::exception_ptr &e, bool &d,
                     QEventLoop &l) -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(t);
                v.emplace(true);
            } else {
                v.emplace(co_await std::move(t));
            }
        } catch (...) {
            e = std::current_exception();
        }
        d = true;
        l.quit();
    };
    runner(std::move(task), value, error, done, loop);
    if (!done) {
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
        guard.start(limit);
        loop.exec();
    }
    if (!done)
        throw std::runtime_error("awaitTask: the task did not complete in time");
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*value);
}
