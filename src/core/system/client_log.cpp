#include "system/client_log.h"

#include "platform/app_data_folder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QThreadPool>

#include <cstdio>

namespace {
QThreadPool &writer()
{
    // One thread: appends never overlap and run in the order they were queued.
    static QThreadPool pool;
    static const bool configured = [] {
        pool.setMaxThreadCount(1);
        pool.setExpiryTimeout(-1);
        return true;
    }();
    Q_UNUSED(configured)
    return pool;
}

QMutex hookMutex;
std::function<void()> beforeAppend;
} // namespace

std::optional<QString> clientLogPath()
{
    const auto folder = AppDataFolder::productFolder();
    if (!folder)
        return std::nullopt;
    return *folder + QStringLiteral("/tavrin-client.log");
}

void clientLog(const QString &message)
{
    const QByteArray console = message.toUtf8() + '\n';
    std::fwrite(console.constData(), 1, size_t(console.size()), stdout);
    std::fflush(stdout);

    const auto path = clientLogPath();
    if (!path)
        return;
    const QString line = ClientLog::formatLine(QDateTime::currentDateTime(), message);
    writer().start([file = *path, line] {
        std::function<void()> hook;
        {
            QMutexLocker lock(&hookMutex);
            hook = beforeAppend;
        }
        if (hook)
            hook();
        ClientLog::appendLine(file, line);
    });
}

void ClientLog::flush()
{
    writer().waitForDone();
}

void ClientLog::setBeforeAppendHook(std::function<void()> hook)
{
    QMutexLocker lock(&hookMutex);
    beforeAppend = std::move(hook);
}

QString ClientLog::formatLine(const QDateTime &time, const QString &message)
{
    // QDateTime has millisecond precision, so the microsecond digits are always zero and left out.
    return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + u' ' + message + u'\n';
}

void ClientLog::appendLine(const QString &path, const QString &line)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return;
    if (info.exists() && info.size() > rotateAbove) {
        const QString older = path + QStringLiteral(".1");
        QFile::remove(older);
        QFile::rename(path, older); // a failed rename only means the file keeps growing
    }
    QFile file(path);
    if (!file.open(QIODevice::Append | QIODevice::WriteOnly))
        return;
    file.write(line.toUtf8());
}
