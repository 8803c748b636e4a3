/*
 * Reads the user's light or dark app theme from the registry synchronously; read() wraps the
 * result in a coroutine that awaits nothing.
 */
#include "platform/registry_brightness_reader.h"

#if defined(Q_OS_WIN)
#include <windows.h>
#endif

std::optional<HostBrightness> RegistryBrightnessReader::readNow()
{
#if defined(Q_OS_WIN)
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER,
                      L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize", 0,
                      KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD type = 0;
    DWORD value = 0;
    // Passed in as the buffer's capacity, so a longer value fails instead of overrunning it.
    DWORD size = sizeof(value);
    const LONG status = RegQueryValueExW(key, L"AppsUseLightTheme", nullptr, &type,
                                         reinterpret_cast<LPBYTE>(&value), &size);
    RegCloseKey(key);
    // A short value of another type can still fit the buffer, so success alone is not enough.
    if (status != ERROR_SUCCESS || type != REG_DWORD)
        return std::nullopt;
    return value == 0 ? HostBrightness::dark : HostBrightness::light;
#else
    return std::nullopt;
#endif
}

QCoro::Task<std::optional<HostBrightness>> RegistryBrightnessReader::read()
{
    co_return readNow();
}
