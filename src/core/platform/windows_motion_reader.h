#pragma once

#include "platform/reduced_motion_reader.h"

// The Windows reader: SystemParametersInfo(SPI_GETCLIENTAREAANIMATION), the "Show animations in
// Windows" setting; animations off means reduce motion. A failed call gives nothing. Elsewhere it
// always gives nothing.
class WindowsMotionReader final : public ReducedMotionReader
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WindowsMotionReader)

public:
    explicit WindowsMotionReader(QObject *parent = nullptr)
        : ReducedMotionReader(parent)
    {
    }

    QCoro::Task<std::optional<bool>> read() override;

    // The synchronous system call behind read().
    static std::optional<bool> readNow();
};
