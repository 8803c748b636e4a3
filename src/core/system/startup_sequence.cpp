#include "system/startup_sequence.h"

#include "native/tavrin_bridge.h"
#include "native/tavrin_ffi.h"
#include "net/user_agent.h"

QCoro::Task<void> StartupSequence::run(std::function<void()> startShell)
{
    UserAgent::init();
    TavrinFFI::init();
    // No time limit: the first screen never shows before the host's networking is back.
    co_await TavrinBridge::recoverNetworking();
    startShell();
}
