/*
 * Picks the brightness reader at compile time: the registry one on Windows, the desktop portal one
 * everywhere else.
 */
#include "platform/host_brightness_reader.h"

#include "platform/portal_brightness_reader.h"
#include "platform/registry_brightness_reader.h"

std::unique_ptr<HostBrightnessReader> HostBrightnessReader::createSystem()
{
#if defined(Q_OS_WIN)
    return std::make_unique<RegistryBrightnessReader>();
#else
    return std::make_unique<PortalBrightnessReader>();
#endif
}
