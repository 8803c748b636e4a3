#pragma once

#include "platform/app_lifecycle.h"

// A lifecycle source that tests drive by hand.
class FakeAppLifecycle final : public AppLifecycle
{

public:
    using AppLifecycle::AppLifecycle;
    void report(AppLifecycleState state) { emit stateChanged(state); }
};
