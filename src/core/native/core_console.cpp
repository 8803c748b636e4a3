/*
 * Writes each diagnostic line to the test sink if one is set, otherwise to standard output, under
 * one mutex.
 */
#include "native/core_console.h"

#include <QMutex>
#include <QMutexLocker>

#include <cstdio>

namespace {
QMutex sinkMutex;

CoreConsole::Sink &testSink()
{
    static CoreConsole::Sink sink;
    return sink;
}
} // namespace

void CoreConsole::print(const QString &line)
{
    // Held while the sink runs, so a sink must not call print itself.
    QMutexLocker lock(&sinkMutex);
    if (auto &sink = testSink()) {
        sink(line);
        return;
    }
    const auto bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void CoreConsole::setSinkForTests(Sink sink)
{
    QMutexLocker lock(&sinkMutex);
    testSink() = std::move(sink);
}
