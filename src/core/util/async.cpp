#include "util/async.h"

#include <QDebug>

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

QThreadPool &workerPool()
{
    static QThreadPool pool;
    static const bool configured = [] {
        pool.setMaxThreadCount(256);
        return true;
    }();
    Q_UNUSED(configured)
    return pool;
}

void logDetachedFailure(const QString &what, const QString &error)
{
    qWarning().noquote() << QStringLiteral("[async] %1 failed: %2").arg(what, error);
}
