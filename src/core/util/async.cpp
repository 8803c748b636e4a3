#include "util/async.h"

#include <QDebug>
#include <QMutex>

#include <functional>
#include <memory>

QString describeException(std::exception_ptr error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
    return {};
}

namespace {
// The pool behind onWorker. A plain static pool would wait for every worker when the process
// exits, so one core call that hangs would hang the exit: the wait is bounded, and a pool still
// busy then is left to the ending process instead of being destroyed.
class WorkerThreads final
{
public:
    WorkerThreads() { m_pool->setMaxThreadCount(256); }
    ~WorkerThreads()
    {
        if (!m_pool->waitForDone(int(workerExitWait.count())))
            (void)m_pool.release(); // its threads end with the process
    }
    Q_DISABLE_COPY_MOVE(WorkerThreads)

    QThreadPool &pool() { return *m_pool; }

private:
    std::unique_ptr<QThreadPool> m_pool = std::make_unique<QThreadPool>();
};

QMutex detachedLogMutex;
std::function<void(const QString &)> detachedLog;
} // namespace

QThreadPool &workerPool()
{
    static WorkerThreads threads;
    return threads.pool();
}

void setDetachedFailureLog(std::function<void(const QString &)> log)
{
    QMutexLocker lock(&detachedLogMutex);
    detachedLog = std::move(log);
}

void logDetachedFailure(const QString &what, const QString &error)
{
    const QString line = QStringLiteral("[async] %1 failed: %2").arg(what, error);
    qWarning().noquote() << line;
    std::function<void(const QString &)> log;
    {
        QMutexLocker lock(&detachedLogMutex);
        log = detachedLog;
    }
    if (log)
        log(line);
}
