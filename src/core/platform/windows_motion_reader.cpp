/*
 * Asks Windows whether client-area animations are on and returns the opposite, so animations on
 * gives false; read() awaits nothing.
 */
#include "platform/windows_motion_reader.h"

#if defined(Q_OS_WIN)
#include <windows.h>
#endif

std::optional<bool> WindowsMotionReader::readNow()
{
#if defined(Q_OS_WIN)
    BOOL animate = TRUE;
    if (!SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &animate, 0))
        return std::nullopt;
    return animate == FALSE;
#else
    return std::nullopt;
#endif
}

QCoro::Task<std::optional<bool>> WindowsMotionReader::read()
{
    co_return readNow();
}
