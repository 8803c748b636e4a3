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

void logDetachedFailure(const QString &what, const QString &error)
{
    qWarning().noquote() << QStringLiteral("[async] %1 failed: %2").arg(what, error);
}
