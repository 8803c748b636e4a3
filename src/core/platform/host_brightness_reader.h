#pragma once

#include "platform/host_brightness.h"

#include <QCoroTask>

#include <memory>
#include <optional>

// Reads the host's light/dark setting for applications: on Windows the registry value
// AppsUseLightTheme, on Linux the desktop portal's org.freedesktop.appearance color-scheme.
// Nothing when the setting cannot be read (no key, no portal, a value of the wrong type).
class HostBrightnessReader
{
public:
    virtual ~HostBrightnessReader() = default;
    virtual QCoro::Task<std::optional<HostBrightness>> read() = 0;

    // The reader for the host the client was built for.
    static std::unique_ptr<HostBrightnessReader> createSystem();
};
