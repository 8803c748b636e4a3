#include "system/startup_sequence.h"

#include "native/tavrin_bridge.h"
#include "native/tavrin_ffi.h"
#include "net/user_agent.h"
#include "system/client_log.h"
#include "util/async.h"

#include <QCoroTimer>

QCoro::Task<void> StartupSequence::run(std::function<void()> showWindow,
                                       std::function<void()> startShell)
{
    // Failures of tasks nobody awaits are kept in the client log, not only on the console.
    setDetachedFailureLog(&clientLog);
    UserAgent::init();
    // The first frame waits for nothing but the window: the core, the host's networking and the
    // stores come after it.
    if (showWindow) {
        showWindow();
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    }
    TavrinFFI::init();
    // No time limit: the first screen never shows before the host's networking is back.
    co_await TavrinBridge::recoverNetworking();
    startShell();
}
