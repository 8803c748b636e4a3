#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

// Prints a diagnostic line to the console and appends it, time-stamped, to the client log file.
// Returns at once; appends happen later on one writer, in call order.
void clientLog(const QString &message);

// The client log file in the product's app-data folder; nothing when that folder is unknown.
std::optional<QString> clientLogPath();

class ClientLog
{
public:
    // A log file strictly larger than this is moved to "<path>.1" before the next append.
    static constexpr qint64 rotateAbove = 2 * 1024 * 1024;

    // Blocks until every queued append has been written (tests, shutdown).
    static void flush();
    // Runs before each append on the writer; tests use it to make an append slow.
    static void setBeforeAppendHook(std::function<void()> hook);
    // The line as written: local ISO time with milliseconds, a blank, the message, a line feed.
    static QString formatLine(const QDateTime &time, const QString &message);
    // One append as the writer does it; never reports a failure.
    static void appendLine(const QString &path, const QString &line);
};
