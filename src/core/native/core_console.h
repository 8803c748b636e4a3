#pragma once

#include <QString>

#include <functional>

// Diagnostic lines of the native-core binding and bridge. They go to standard output only, never
// to the client log; tests may catch them instead.
class CoreConsole final
{
public:
    using Sink = std::function<void(const QString &line)>;

    static void print(const QString &line);
    // An empty sink restores standard output.
    static void setSinkForTests(Sink sink);
};
