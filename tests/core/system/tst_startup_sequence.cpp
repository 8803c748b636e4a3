/*
 * Pins the order of startup: the window callback, then the core's network recovery, then the shell
 * callback, with failures of detached tasks going to the client log from then on. StubCore takes
 * the place of the native library and can hold, release or fail a named call, which lets a test
 * stop the sequence halfway.
 */
#include "native/core_console.h"
#include "net/user_agent.h"
#include "system/startup_sequence.h"

#include "support/await_task.h"
#include "support/client_log_capture.h"
#include "support/stub_core.h"
#include "util/async.h"

#include <QCoroTimer>

#include <QTest>

namespace {
// Collects the console lines of the core binding and bridge while it lives.
class ConsoleCapture final
{
public:
    ConsoleCapture()
    {
        // The sink keeps a pointer to this object, which is why copying and moving are disabled
        // and the destructor has to clear the sink.
        CoreConsole::setSinkForTests([this](const QString &line) { m_lines.append(line); });
    }
    ~ConsoleCapture() { CoreConsole::setSinkForTests({}); }
    Q_DISABLE_COPY_MOVE(ConsoleCapture)

    QString text() const { return m_lines.join(u'\n'); }

private:
    QStringList m_lines;
};
} // namespace

class TestStartupSequence final : public QObject
{
    Q_OBJECT

private slots:
    void windowShowsFirstAndShellStartsOnlyAfterNetworkRecoveryReturned()
    {
        StubCore core;
        QVERIFY2(core.isLoaded(), qPrintable(core.loadError()));
        core.reset();
        core.hold(QStringLiteral("TavrinRecoverNetworking"));

        ConsoleCapture console;
        // Starts out non-empty, so the check for an empty console also fails if the window
        // callback never ran.
        QString consoleAtWindow = QStringLiteral("not shown");
        bool userAgentAtWindow = false;
        bool shellStarted = false;
        // The task runs up to and through the window callback before run() returns, so the two
        // checks after it need no awaiting.
        auto startup = StartupSequence::run(
            [&] {
                consoleAtWindow = console.text();
                userAgentAtWindow = !UserAgent::version().isEmpty();
                QVERIFY(!shellStarted);
            },
            [&shellStarted] { shellStarted = true; });
        // The window comes before the core is opened, with the user agent already fixed.
        QVERIFY(consoleAtWindow.isEmpty());
        QVERIFY(userAgentAtWindow);
        QTRY_COMPARE(core.waiting(QStringLiteral("TavrinRecoverNetworking")), 1);
        // Gives the event loop time to start the shell too early, which the next check would then
        // catch.
        QTest::qWait(20);
        QVERIFY(!shellStarted);
        QVERIFY(console.text().contains(QStringLiteral("[tavrin-ffi] dylib loaded: ")));

        core.release(QStringLiteral("TavrinRecoverNetworking"));
        awaitTask(std::move(startup));
        QVERIFY(shellStarted);
    }

    void failedRecoveryIsPrintedAndStartupGoesOn()
    {
        StubCore core;
        core.reset();
        // A null reply counts as a failed recovery, which is printed and must not keep the shell
        // from starting.
        core.scriptNull(QStringLiteral("TavrinRecoverNetworking"));
        ConsoleCapture console;
        bool shellStarted = false;
        awaitTask(StartupSequence::run({}, [&shellStarted] { shellStarted = true; }));
        QVERIFY(shellStarted);
        QVERIFY(
            console.text().contains(QStringLiteral("[tavrin-bridge] recoverNetworking failed: ")));
    }

    void detachedFailuresReachTheClientLogAfterStartup()
    {
        StubCore core;
        core.reset();
        ClientLogCapture log;
        awaitTask(StartupSequence::run({}, [] {}));
        // Qt Test also fails the test if this announced warning does not appear.
        QTest::ignoreMessage(QtWarningMsg, "[async] refresh failed: gone");
        // The lambda must not capture anything: its temporary closure is gone by the time the
        // coroutine resumes from the sleep.
        startDetached(
            []() -> QCoro::Task<void> {
                co_await QCoro::sleepFor(std::chrono::milliseconds(1));
                throw std::runtime_error("gone");
            }(),
            QStringLiteral("refresh"));
        QTRY_VERIFY(log.contains(QStringLiteral("[async] refresh failed: gone")));
        setDetachedFailureLog({});
    }
};

QTEST_GUILESS_MAIN(TestStartupSequence)
#include "tst_startup_sequence.moc"
