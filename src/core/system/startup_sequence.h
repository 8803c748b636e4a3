#pragma once

#include <QCoroTask>

#include <functional>

// The start-up steps that follow the creation of the user-interface runtime, strictly in order:
// send failures of detached tasks to the client log too, fix the user agent, show the window
// (the gate's progress indicator, nothing read yet), open the native core (reported on the
// console either way), wait for the core to recover the host's networking, then start the shell.
// No step ends the program.
class StartupSequence
{
public:
    // `showWindow` may be empty; `startShell` lets the shell's holders load.
    static QCoro::Task<void> run(std::function<void()> showWindow,
                                 std::function<void()> startShell);
};
