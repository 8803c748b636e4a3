#pragma once

#include <QMetaType>

// What the host tells the process about power and activation, in declaration order.
enum class SystemEvent
{
    wake,       // the machine resumed, or a long gap in the heartbeat
    foreground, // the window became active
    willSleep,  // the machine is about to sleep
};
Q_DECLARE_METATYPE(SystemEvent)
