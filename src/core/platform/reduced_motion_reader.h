#pragma once

#include <QCoroTask>
#include <QObject>

#include <memory>
#include <optional>

// Reads whether the user asked the host to reduce motion: on Windows the system's client-area
// animation setting, on Linux the desktop's enable-animations setting through the desktop portal.
// Nothing when the host has no such setting or it cannot be read (motion is then allowed).
class ReducedMotionReader : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReducedMotionReader)

public:
    explicit ReducedMotionReader(QObject *parent = nullptr)
        : QObject(parent)
    {
    }
    // true: reduce motion; false: animate.
    virtual QCoro::Task<std::optional<bool>> read() = 0;

    // The reader for the host the client was built for.
    static std::unique_ptr<ReducedMotionReader> createSystem();

signals:
    // The host announced a new value; read again.
    void settingChanged();
};
