#include "system/startup_sequence.h"

#include "native/tavrin_bridge.h"
#include "native/tavrin_ffi.h"
#include "net/user_agent.h"
#include "system/client_log.h"
#include "util/async.h"

QCoro::Task<void> StartupSequence::run(std::function<void()> startShell)
{
    // Failures of tasks nobody awaits are kept in the client log, not only on the console.
    setDetachedFailureLog(&clientLog);
    UserAgent::init();
    TavrinFFI::init();
    // No time limit: the first screen never shows before the host's networking is back.
    co_await TavrinBridge::recoverNetworking();
    startShell();
}
