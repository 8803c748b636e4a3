#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

// The text of whatever was thrown, for logs and error texts.
QString describeException(std::exception_ptr error);

// Reports a failure of a task nobody awaits, on the console and to the log set below; used by
// startDetached.
void logDetachedFailure(const QString &what, const QString &error);
// Where those failures are written besides the console (start-up sets the client log).
void setDetachedFailureLog(std::function<void(const QString &line)> log);

// Starts a task without waiting for it. A failure is logged under `what`, never lost silently.
template<typename T>
void startDetached(QCoro::Task<T> task, QString what)
{
    [](QCoro::Task<T> t, QString w) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (...) {
            logDetachedFailure(w, describeException(std::current_exception()));
        }
    }(std::move(task), std::move(what));
}

// A failure raised on a background worker, raised again in the awaiting caller.
class WorkerError final : public std::runtime_error
{
public:
    explicit WorkerError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
};

// The threads behind onWorker. Not bounded by the core count: a call blocked for long (a probe,
// a tunnel start) must never hold back the next one. Idle threads expire after a while. At exit
// the process waits at most workerExitWait for calls still running.
inline constexpr std::chrono::milliseconds workerExitWait = std::chrono::seconds(1);
QThreadPool &workerPool();

// Runs `work` on a short-lived background worker and awaits it from the main thread. `work` must
// capture plain values only; it must not touch any QObject of the main thread.
template<typename F>
auto onWorker(F work) -> QCoro::Task<std::invoke_result_t<F>>
{
    using R = std::invoke_result_t<F>;
    using Stored = std::conditional_t<std::is_void_v<R>, bool, R>;
    struct Outcome
    {
        std::optional<Stored> value;
        QString error;
    };
    auto future = QtConcurrent::run(&workerPool(), [work = std::move(work)]() mutable -> Outcome {
        try {
            if constexpr (std::is_void_v<R>) {
                work();
                return Outcome{true, {}};
            } else {
                return Outcome{work(), {}};
            }
        } catch (...) {
            return Outcome{std::nullopt, describeException(std::current_exception())};
        }
    });
    Outcome outcome = co_await future;
    if (!outcome.value)
        throw WorkerError(outcome.error);
    if constexpr (!std::is_void_v<R>)
        co_return std::move(*outcome.value);
}

// onWorker for work whose result `owner` takes in. Should the owner be destroyed while the worker
// runs, the awaiting caller gets a WorkerError instead of the result, so no code of the owner's
// runs on an object that is gone.
template<typename F>
auto onWorkerFor(const QObject *owner, F work) -> QCoro::Task<std::invoke_result_t<F>>
{
    using R = std::invoke_result_t<F>;
    QPointer<const QObject> alive(owner);
    auto running = onWorker(std::move(work));
    if constexpr (std::is_void_v<R>) {
        co_await std::move(running);
        if (!alive)
            throw WorkerError(QStringLiteral("abandoned: its owner is gone"));
    } else {
        R value = co_await std::move(running);
        if (!alive)
            throw WorkerError(QStringLiteral("abandoned: its owner is gone"));
        co_return value;
    }
}
