/*
 * Picks the motion reader at compile time: the system-call reader for Windows, the portal reader
 * for everything else.
 */
#include "platform/reduced_motion_reader.h"

#include "platform/portal_motion_reader.h"
#include "platform/windows_motion_reader.h"

std::unique_ptr<ReducedMotionReader> ReducedMotionReader::createSystem()
{
#if defined(Q_OS_WIN)
    return std::make_unique<WindowsMotionReader>();
#else
    return std::make_unique<PortalMotionReader>();
#endif
}
