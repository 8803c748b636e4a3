#pragma once

#include <QString>

#include <optional>

// What the log viewer shows: the end of the native core's log file. The reading and clearing
// rules live here, without widgets.
class LogScreenState final
{
public:
    // The most lines shown; older ones are left out.
    static constexpr int maxLines = 200;

    QString logText;
    bool loading = true;
    // Resolved at the first load; none when the app-data folder is unknown.
    std::optional<QString> logPath;

    // The core's log file: the "logs" subfolder of the product's app-data folder, "tavrin.log"
    // (on Windows %LOCALAPPDATA%\Tavrin\logs\tavrin.log). None when the app-data folder is
    // unknown: the viewer then reads and clears nothing.
    static std::optional<QString> resolveLogPath();

    // The text shown for the file: "" when there is none or it is empty, else its last 200
    // lines joined by "\n" (lines end at "\n", "\r\n" or "\r"), else "Error reading logs: " and
    // why. Blocking; the screen runs it on a worker.
    static QString readLog(const QString &path);
    // Empties an existing file; true when there was nothing to do or it worked.
    static bool clearLog(const QString &path);

    // The body shown when there is no text: "No log file found at:\n" and the path (the same in
    // every language), or "No log file found" without a path.
    QString emptyBody() const;
};
