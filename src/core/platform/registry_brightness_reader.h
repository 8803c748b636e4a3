#pragma once

#include "platform/host_brightness_reader.h"

// The Windows reader: the DWORD AppsUseLightTheme under the current user's
// Software\Microsoft\Windows\CurrentVersion\Themes\Personalize, 0 dark and anything else light.
// A missing key or value, or a value that is not a DWORD, gives nothing. Elsewhere it always
// gives nothing.
class RegistryBrightnessReader final : public HostBrightnessReader
{
public:
    QCoro::Task<std::optional<HostBrightness>> read() override;

    // The synchronous registry read behind read().
    static std::optional<HostBrightness> readNow();
};
